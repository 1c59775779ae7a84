// Readable names for parameterised circle tests.
#pragma once

#include "../named_case.h"
