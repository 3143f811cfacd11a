// Off-screen drawing with cairo: the functions of ui/offscreen.h, implemented in offscreen.cpp.
#pragma once

#include "ui/offscreen.h"
