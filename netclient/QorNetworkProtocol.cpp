#include "QorNetworkProtocol.h"
