#pragma once
// A start-up progress that records the step texts and pauses it is given.

#include "Core_StartupProgress.h"

#include <QList>
#include <QStringList>

class TSplashTexts : public TCore_StartupProgress {
public:
    void SetActionText(const QString& text) override { Texts << text; }
    void Step() override {}
    void Pause(int ms) override { Pauses << ms; }

    QStringList Texts;
    QList<int> Pauses;
};
