#include "RichViewSetup.h"
