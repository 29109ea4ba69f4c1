/*
 * Gives a new zone its starting values: zero everywhere, the channel included, then the generators
 * that default to something else.
 */
#include "modules/soundfont/Jzone.h"

#include <initializer_list>

Jzone::Jzone() : values{} {
    SetGenerator(8, 13500);
    for (int g : {21, 23, 25, 26, 27, 28, 30, 33, 34, 35, 36, 38}) SetGenerator(g, -12000);
    set_range(SF_GEN_KEY_RANGE, 0, 127);
    set_range(SF_GEN_VELOCITY_RANGE, 0, 127);
    for (int g : {46, 47, 58}) SetGenerator(g, -1);
    SetGenerator(SF_GEN_SCALE_TUNING, 100);
}
