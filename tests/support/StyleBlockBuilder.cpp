#include "StyleBlockBuilder.h"
