#pragma once
// All timed and instant actions and the easing wrappers, in one include.

#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/nodes/Action.h"
