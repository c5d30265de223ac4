#include "ConsultSim.h"
