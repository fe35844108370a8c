#include "RichViewRoutines.h"
