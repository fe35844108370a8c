#include "ExhibitFormUnit.h"
