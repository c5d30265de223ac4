#pragma once
// The prompter lives with the other shared screen pieces in common/ui.
#include "common/ui/Prompter.h"
