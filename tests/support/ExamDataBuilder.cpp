#include "ExamDataBuilder.h"
