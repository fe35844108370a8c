#include "RVStyleProperties.h"
