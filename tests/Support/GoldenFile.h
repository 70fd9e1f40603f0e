#pragma once
// Compares a text with a golden file under tests/<folder>/golden/. With QUENDRA_UPDATE_GOLDEN=1
// in the environment the golden file is (re)written instead; review the diff before committing.

#include <QString>
#include <gtest/gtest.h>

::testing::AssertionResult MatchesGolden(const QString& relativePath, const QString& actual);
