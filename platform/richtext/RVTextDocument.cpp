#include "RVTextDocument.h"
