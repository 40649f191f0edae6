// Switch boxes: the instantiation the program uses, with signed 32-bit values.
#include "engine/interface/coreSwitchBox.h"

template class coreSwitchBox<int>;
