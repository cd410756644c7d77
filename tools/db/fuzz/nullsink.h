#pragma once

#include "tools/db/languagetags.h"
#include "tools/db/source.h"

// Takes what a reader gives and looks at every part of it, as the importer would.
class NullSink final : public db::ConceptSink {
public:
    void take(const db::SourceConcept& c) override {
        for (const db::SourceTerm& t : c.terms)
            if (db::languageOfTag(t.language))
                size += QString::fromStdString(t.text)
                            .simplified()
                            .normalized(QString::NormalizationForm_C)
                            .size();
        size += c.unkept.size();
    }
    qsizetype size = 0;
};
