#pragma once
// Short texts for the report of an interrupted heat: the pieces its title and notices are made of,
// "T<id>" for every other text.

#include <QString>

QString InterruptedHeatTexts(int id);
