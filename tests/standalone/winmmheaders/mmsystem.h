// Part of the stand-in <windows.h> beside it: the MIDI output's declarations are there.
#pragma once

#include <windows.h>
