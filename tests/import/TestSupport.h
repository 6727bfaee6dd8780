// Test doubles for the import engine: a contact that records its reads, a sink that
// keeps the log and answers from a script, and a flat view of an element's children.
#pragma once

#include "import/ImportRun.h"

#include "outlook/CodePage.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace importer {

class RecordingContact : public outlook::ContactItem {
public:
    void Set(outlook::ContactProperty p, std::u16string value) { values_[p] = std::move(value); }
    std::u16string Get(outlook::ContactProperty p) override {
        // Logged before the lookup, so a read of a property that was never set is recorded too,
        // and repeated reads appear once per call.
        reads_.push_back(p);
        auto it = values_.find(p);
        // find() rather than operator[] keeps a read from adding an entry. A property never set
        // and one set to an empty string both come back empty.
        return it == values_.end() ? std::u16string() : it->second;
    }
    const std::vector<outlook::ContactProperty>& Reads() const { return reads_; }

private:
    std::map<outlook::ContactProperty, std::u16string> values_;
    std::vector<outlook::ContactProperty> reads_;
};

inline constexpr DuplicateAnswer Yes = DuplicateAnswer::Overwrite;
inline constexpr DuplicateAnswer No = DuplicateAnswer::Skip;
inline constexpr DuplicateAnswer Cancel = DuplicateAnswer::Cancel;

// Keeps the log and gives the scripted answers in order; a question beyond the script
// is a test failure.
class ScriptedSink : public ImportSink {
public:
    ScriptedSink() = default;
    explicit ScriptedSink(std::vector<DuplicateReply> answers) : answers_(answers.begin(), answers.end()) {}
    // Replaces whatever answers are left instead of adding to them; Lines and Asked keep what they
    // already hold.
    void Script(std::vector<DuplicateReply> answers) { answers_.assign(answers.begin(), answers.end()); }

    void Log(const std::string& line) override { Lines.push_back(line); }
    DuplicateReply AskDuplicate(const std::string& message) override {
        Asked.push_back(message);
        if (answers_.empty()) {
            ADD_FAILURE() << "unexpected question: " << message;
            // ADD_FAILURE marks the test as failed but does not leave the function, so a reply
            // must still be returned before front() is reached on an empty deque.
            return {Cancel, false};
        }
        DuplicateReply a = answers_.front();
        answers_.pop_front();
        return a;
    }

    std::vector<std::string> Lines;
    std::vector<std::string> Asked;

private:
    std::deque<DuplicateReply> answers_;
};

struct ChildView {
    std::string Name;
    std::string Value;
    std::vector<std::pair<std::string, std::string>> Attributes;
    std::string Attribute(const std::string& name) const {
        for (const auto& [n, v] : Attributes)
            if (n == name)
                return v;
        // A marker instead of an empty string, so a test can tell a missing attribute from one
        // whose value is empty.
        return "<none>";
    }
};

// Copies one level of children in index order; grandchildren are not followed. The views own their
// strings, so they do not depend on the element afterwards.
inline std::vector<ChildView> Children(const contacts::XmlNode& element) {
    std::vector<ChildView> children;
    for (int i = 0; i < element.ChildCount(); ++i) {
        const contacts::XmlNode* child = element.ChildAt(i);
        ChildView view{child->Name(), child->Value(), {}};
        if (const contacts::XmlAttributes* props = child->PropertiesOrNull())
            for (int j = 0; j < props->Count(); ++j)
                view.Attributes.emplace_back(props->Item(j)->Name(), props->Item(j)->Value());
        children.push_back(std::move(view));
    }
    return children;
}

} // namespace importer
