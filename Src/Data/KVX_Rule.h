#pragma once
// A rule: the schemes a section runs with. No table. Threads: window thread only.

#include "BaseObject.h"

#include <QString>

class TKVX_F_Scheme;
class TKVX_H_Scheme;
class TKVX_Scheme;
class TKVX_T_Scheme;

class TKVX_Rule : public TBaseObject {
public:
    TKVX_Rule() = default;

    // Base fields, texts empty, every scheme reference none.
    void Clear() override;
    void Reset() override { Clear(); }
    bool Update() override { return true; }
    quint32 Insert() override { return 0; }
    bool Delete() override { return true; }

    void SetQualyScheme(TKVX_H_Scheme* scheme) { FQualyScheme = scheme; }
    TKVX_H_Scheme* QualyScheme() const { return FQualyScheme; }
    // The default rule has neither; a section of race kind 2 or 4 needs the one of its kind.
    void SetTrainingScheme(TKVX_T_Scheme* scheme) { FTrainingScheme = scheme; }
    TKVX_T_Scheme* TrainingScheme() const { return FTrainingScheme; }
    void SetFinalScheme(TKVX_F_Scheme* scheme) { FFinalScheme = scheme; }
    TKVX_F_Scheme* FinalScheme() const { return FFinalScheme; }

    QString Name;
    QString Description;

private:
    TKVX_T_Scheme* FTrainingScheme = nullptr;
    TKVX_H_Scheme* FQualyScheme = nullptr;
    TKVX_F_Scheme* FFinalScheme = nullptr;
    TKVX_Scheme* FFourthScheme = nullptr;
};
