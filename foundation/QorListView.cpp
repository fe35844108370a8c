#include "QorListView.h"
