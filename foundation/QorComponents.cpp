#include "QorComponents.h"
