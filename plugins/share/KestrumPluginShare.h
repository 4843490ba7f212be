#pragma once

// The plug-in contract shared by the host and every plug-in: constants and
// result codes, the two records with their serialization, the names of a
// statistic's objects and columns, the display-format and chart texts.
#include "plugins/share/ChartDescription.h"
#include "plugins/share/DisplayEditFormats.h"
#include "plugins/share/PluginBuffer.h"
#include "plugins/share/PluginConstants.h"
#include "plugins/share/PluginRecords.h"
#include "plugins/share/StatisticNames.h"
