#pragma once

#include "printing/ReportSource.h"

// Realistic data for every shipped template: the data sets and variables
// the windows hand the report engine, as a pharmacy would print them.
// `goods` is the number of rows of each goods data set.
ReportSource sampleReportSource(int goods = 8);
