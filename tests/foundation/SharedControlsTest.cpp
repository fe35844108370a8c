#include "foundation/QorComponents.h"
#include "foundation/QorListView.h"
