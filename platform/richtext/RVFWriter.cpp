#include "RVFWriter.h"
