// SPDX-License-Identifier: MIT
// A command-line source that draws with Qt: the layer check refuses both
// includes.
#include <QPainter>

#include "draw/qt/qt_dc.h"
