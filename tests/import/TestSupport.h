// Test doubles for the import engine: a contact that records its reads, a scripted
// overwrite question, the process page's controls in memory, and a flat view of an
// element's children.
#pragma once

#include "import/ImportRun.h"

#include "outlook/CodePage.h"
#include "outlook/MemoryCheckTree.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace import {

class RecordingContact : public outlook::ContactItem {
public:
    void Set(outlook::ContactProperty p, std::u16string value) { values_[p] = std::move(value); }
    std::u16string Get(outlook::ContactProperty p) override {
        reads_.push_back(p);
        auto it = values_.find(p);
        return it == values_.end() ? std::u16string() : it->second;
    }
    const std::vector<outlook::ContactProperty>& Reads() const { return reads_; }

private:
    std::map<outlook::ContactProperty, std::u16string> values_;
    std::vector<outlook::ContactProperty> reads_;
};

// Gives the scripted answers in order; a question beyond the script is a test failure.
class ScriptedQuestion : public OverwriteQuestion {
public:
    ScriptedQuestion() = default;
    explicit ScriptedQuestion(std::vector<Answer> answers) : answers_(answers.begin(), answers.end()) {}
    void Script(std::vector<Answer> answers) { answers_.assign(answers.begin(), answers.end()); }

    Answer Ask(const std::string& message) override {
        Asked.push_back(message);
        if (answers_.empty()) {
            ADD_FAILURE() << "unexpected question: " << message;
            return {mrCancel, false};
        }
        Answer a = answers_.front();
        answers_.pop_front();
        return a;
    }
    void ClearApplyForAll() override { ++Cleared; }

    std::vector<std::string> Asked;
    int Cleared = 0;

private:
    std::deque<Answer> answers_;
};

class MemoryImportView : public ImportView {
public:
    bool AppendMode() const override { return Append; }
    std::string XmlFileName() const override { return FileName; }
    bool AddNoEmails() const override { return NoEmails; }
    bool UseEmail() const override { return UseEmailOption; }
    outlook::CheckTree& FoldersTree() override { return Tree; }
    void ClearLog() override { Log.clear(); }
    void AddLogLine(const std::string& line) override { Log.push_back(line); }
    void SetProcessEnabled(bool on) override { ProcessEnabled = on; }
    void SetNextEnabled(bool on) override { NextEnabled = on; }
    void ShowInformationBox(const std::string& text, const std::string& caption) override {
        Boxes.emplace_back(text, caption);
        // The log line after the box is written only once it is closed.
        LogWhenBoxShown.push_back(Log.size());
    }

    bool Append = false;
    std::string FileName;
    bool NoEmails = true;
    bool UseEmailOption = false;
    outlook::MemoryCheckTree Tree;
    std::vector<std::string> Log;
    bool ProcessEnabled = false;
    bool NextEnabled = false;
    std::vector<std::pair<std::string, std::string>> Boxes;
    std::vector<std::size_t> LogWhenBoxShown;
};

struct ChildView {
    std::string Name;
    std::string Value;
    std::vector<std::pair<std::string, std::string>> Attributes;
    std::string Attribute(const std::string& name) const {
        for (const auto& [n, v] : Attributes)
            if (n == name)
                return v;
        return "<none>";
    }
};

inline std::vector<ChildView> Children(const TJvSimpleXMLElem& element) {
    std::vector<ChildView> children;
    for (int i = 0; i < element.ChildCount(); ++i) {
        const TJvSimpleXMLElem* child = element.ChildAt(i);
        ChildView view{child->Name(), child->Value(), {}};
        if (const TJvSimpleXMLProps* props = child->PropertiesOrNull())
            for (int j = 0; j < props->Count(); ++j)
                view.Attributes.emplace_back(props->Item(j)->Name(), props->Item(j)->Value());
        children.push_back(std::move(view));
    }
    return children;
}

} // namespace import
