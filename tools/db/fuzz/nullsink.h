#pragma once

#include "tools/db/languagetags.h"
#include "tools/db/source.h"

// Takes what a reader gives and looks at every part of it, as the importer would.
class NullSink final : public tools::db::ConceptSink {
public:
    void take(const tools::db::SourceConcept& c) override {
        for (const tools::db::SourceTerm& t : c.terms)
            if (tools::db::languageOfTag(t.language))
                size += QString::fromStdString(t.text)
                            .simplified()
                            .normalized(QString::NormalizationForm_C)
                            .size();
        size += c.unkept.size();
    }
    qsizetype size = 0;
};
