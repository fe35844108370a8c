#include "RVStyle.h"
