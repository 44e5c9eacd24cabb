#pragma once
// Everything the game may call on the machine.
#include "services/arithmetic.h"
#include "services/clock.h"
#include "services/display.h"
#include "services/keyboard.h"
#include "services/machine.h"
#include "services/program.h"
#include "services/random.h"
#include "services/text.h"
#include "services/tone.h"
