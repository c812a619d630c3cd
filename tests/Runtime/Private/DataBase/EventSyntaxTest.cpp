#include "Runtime/Private/DataBase/EventSyntax.h"

#include "Runtime/Private/DataBase/TextConvert.h"
#include "Runtime/Private/System/EngineAlert.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using XelEngine::evaluateEventSyntax;

class Variables : public XelEngine::EventSyntaxVariables {
public:
    Variables& set(std::string name, int type, std::string text) {
        _values[std::move(name)] = {type, std::move(text)};
        return *this;
    }
    int getVariableType(std::string_view name) const override {
        const auto it = _values.find(std::string(name));
        return it == _values.end() ? -1 : it->second.first;
    }
    std::string getVariableText(std::string_view name) const override {
        const auto it = _values.find(std::string(name));
        return it == _values.end() ? std::string{} : it->second.second;
    }

private:
    std::map<std::string, std::pair<int, std::string>> _values;
};

std::vector<std::string> g_alerts;

void recordAlert(const std::string& code, const std::string& message) {
    g_alerts.push_back(code + "|" + message);
}

class EventSyntax : public ::testing::Test {
protected:
    void SetUp() override {
        g_alerts.clear();
        XelEngine::setEngineAlertObserverForTesting(&recordAlert);
    }
};

struct Case {
    const char* condition;
    bool want;
    const char* alert; // expected report, or "" for none
};

void runCases(const Variables& vars, std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
        g_alerts.clear();
        EXPECT_EQ(evaluateEventSyntax(c.condition, vars), c.want) << c.condition;
        if (*c.alert == '\0') {
            EXPECT_TRUE(g_alerts.empty()) << c.condition;
        } else {
            ASSERT_EQ(g_alerts.size(), 1u) << c.condition;
            EXPECT_EQ(g_alerts[0], std::string("event_syntax_error|") + c.alert) << c.condition;
        }
    }
}

TEST_F(EventSyntax, ComparisonsReadVariablesAsText) {
    Variables vars;
    vars.set("x", 3, XelEngine::floatToString(1.0f))
        .set("f", 1, "1")
        .set("a", 0, "2")
        .set("name", 2, "Slash");
    runCases(vars, {
                       {"", true, ""},
                       {"   ", true, ""},
                       {"x>=1", true, ""},
                       {"x==1", false, ""},
                       {"x==1.000000", true, ""},
                       {"x > 0.5", true, ""},
                       {"x<1", false, ""},
                       {"x<=1", true, ""},
                       {"f==1", true, ""},
                       {"f==true", false, ""},
                       {"a!=2", false, ""},
                       {"2==a", true, ""},
                       {"name==Slash", true, ""},
                       {"a>=2", true, ""}, // split at ">=", not ">"
                       // The operator listed first wins wherever it stands: "==" before ">", "<=" before ">".
                       {"a>1==a", false, ""},
                       {"a<=3>a", true, ""},
                   });
}

TEST_F(EventSyntax, LinksAndGroupsWithoutPrecedence) {
    Variables vars;
    vars.set("a", 0, "0").set("b", 0, "2").set("c", 0, "3").set("one", 0, "1");
    runCases(vars, {
                       {"a==1&&b==2||c==3", false, ""},
                       {"(a==1&&b==2)||c==3", true, ""},
                       {"one==1||b==1&&c==3", true, ""},
                       {"one==1||b==1&&c==1", false, ""},
                       {"a==0&&(b==2&&(c==3||one==0))", true, ""},
                       {"(b==2)&&a==1", false, ""},
                       {"a==0)&&(b==5", true, ""}, // two top-level groups: only the first decides
                   });
}

TEST_F(EventSyntax, MalformedConditionsHoldAndAreReported) {
    Variables vars;
    vars.set("a", 0, "0");
    runCases(vars, {
                       {"1==1", true, "variable error:(1==1)"},
                       {"(a==1", true, "brackets error:((a==1)"},
                       {"a==1)", true, ""},
                       {"a", true, "operator error:(a)"},
                       {"a==", true, "operator error:(a==)"},
                       {"a==1&&", true, "operator error:(a==1&&)"},
                       {"||a==1", true, "operator error:(||a==1)"},
                       {"a==1&&()", true, "operator error:(a==1&&())"},
                       {"a==1&&zz==1", true, "variable error:(a==1&&zz==1)"},
                   });
    // A tab is not removed: it becomes part of the name.
    g_alerts.clear();
    EXPECT_TRUE(evaluateEventSyntax("\ta==1", vars));
    EXPECT_EQ(g_alerts.size(), 1u);
}

} // namespace
