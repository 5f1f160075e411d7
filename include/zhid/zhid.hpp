// The class interface of zhid.
#pragma once

#include <zhid/detail.hpp>
#include <zhid/device.hpp>
#include <zhid/tools.hpp>
#include <zhid/watcher.hpp>
