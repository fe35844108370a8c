#include "QorQuestion.h"
