/*
 * Puts three forms through tables of cases: build the form from JSON, apply an edit, compare what
 * it would send. MemberForm is asked for errors() before result(), and a refused case stops at the
 * errors. The two dossier forms have no error step here and are compared directly, one by its role
 * and tokens, the other by its result(). The last assertions check how companyMembersRows splits a
 * firm's people. Each case builds its own form, so no case depends on the one before it.
 */
#include <gtest/gtest.h>

#include "firm_fixture.h"

#include "features/firm_admin/logic/member_forms.h"

using namespace kv;
using namespace kv::team;
using namespace Qt::StringLiterals;
using kvtest::firmOf;
using kvtest::memberOf;

namespace {

const char* kFirm = R"({"companies":[{"public_token":"d1","name":"Alpha"},{"public_token":"d2","name":"Beta"}]})";

TEST(MemberForm, ResultMaps)
{
    struct C {
        const char* name;
        const char* firm;
        const char* member; // nullptr: adding
        // Runs once on a freshly built form, in the place of what a user would type, tick and
        // choose. The order of the calls matters, since ticks are kept in the order they were
        // made.
        std::function<void(MemberForm&)> edit;
        const char* result; // nullptr: refused
        // Read only when result is null, so accepted rows leave it out. A refused row has to name
        // its field here, because the lookup in errors() goes by this key.
        const char* error = nullptr;
    } cases[] = {
        {"add, no password, nothing ticked", kFirm, nullptr,
         [](MemberForm& f) {
             // The blanks at both ends are dropped from the e-mail and from the name. The password
             // left untouched gives no password key at all, while company_tokens still goes out as
             // an empty list.
             f.email = u"  ann@firm.be "_s;
             f.name = u" Ann "_s;
         },
         R"({"email":"ann@firm.be","name":"Ann","role":"encoder","company_tokens":[]})"},
        {"add in ticking order with a password", kFirm, nullptr,
         [](MemberForm& f) {
             f.email = u"ann@firm.be"_s;
             f.name = u"Ann"_s;
             // Nine characters counting the leading space, which comes back in the result: a
             // password is not trimmed as the name and the e-mail are.
             f.password = u" 12345678"_s;
             f.setRole(u"reviewer"_s);
             // d2 goes before d1, against the firm's own order, so that a list sorted as the firm
             // has it would not pass.
             f.tick(u"d2"_s, true);
             f.tick(u"d1"_s, true);
         },
         R"({"email":"ann@firm.be","name":"Ann","role":"reviewer","password":" 12345678","company_tokens":["d2","d1"]})"},
        {"a manager sends no dossiers, ticked ones kept aside", kFirm, nullptr,
         [](MemberForm& f) {
             f.email = u"ann@firm.be"_s;
             f.name = u"Ann"_s;
             // Ticked while the role is still encoder. The change to manager then leaves
             // company_tokens out of the result, which is not the same as sending it empty.
             f.tick(u"d1"_s, true);
             f.setRole(u"manager"_s);
         },
         R"({"email":"ann@firm.be","name":"Ann","role":"manager"})"},
        {"a firm without dossiers still sends the empty list", "{}", nullptr,
         [](MemberForm& f) {
             f.email = u"ann@firm.be"_s;
             f.name = u"Ann"_s;
         },
         R"({"email":"ann@firm.be","name":"Ann","role":"encoder","company_tokens":[]})"},
        {"seven characters are too short", kFirm, nullptr,
         [](MemberForm& f) {
             f.email = u"ann@firm.be"_s;
             f.name = u"Ann"_s;
             // One short of the minimum: the eight letters of "abcdefgh" are accepted by an edit
             // further down.
             f.password = u"1234567"_s;
         },
         nullptr, "password"},
        {"no dot after the at sign", kFirm, nullptr,
         [](MemberForm& f) {
             f.email = u"ann@firm"_s;
             f.name = u"Ann"_s;
         },
         nullptr, "email"},
        {"two at signs", kFirm, nullptr,
         [](MemberForm& f) {
             f.email = u"a@b@firm.be"_s;
             f.name = u"Ann"_s;
         },
         nullptr, "email"},
        {"a space inside", kFirm, nullptr,
         [](MemberForm& f) {
             // Trimming reaches the outer blanks only, so a blank in the middle stays and the
             // address is refused.
             f.email = u"a nn@firm.be"_s;
             f.name = u"Ann"_s;
         },
         nullptr, "email"},
        {"a blank name when adding", kFirm, nullptr,
         [](MemberForm& f) {
             f.email = u"ann@firm.be"_s;
             // Trimmed to nothing, and refused because a member is being added. An edit accepts an
             // empty name and sends it as "".
             f.name = u"  "_s;
         },
         nullptr, "name"},
        {"edit with the name cleared", kFirm, R"({"id":4,"name":"Bob","email":"b@f.be","role":"manager"})",
         [](MemberForm& f) { f.name.clear(); }, R"({"name":"","role":"manager","is_active":true})"},
        {"edit with a new password, switched off", kFirm, R"({"id":4,"name":"Bob","email":"b@f.be"})",
         [](MemberForm& f) {
             // Exactly eight characters, the shortest accepted. The result of an edit carries
             // is_active and has neither email nor company_tokens.
             f.password = u"abcdefgh"_s;
             f.active = false;
         },
         R"({"name":"Bob","role":"encoder","is_active":false,"password":"abcdefgh"})"},
        {"a sibling-product account never sends a password", kFirm,
         R"({"id":4,"name":"Bob","email":"b@f.be","auth_source":"brevalund"})",
         [](MemberForm& f) { f.password = u"abc"_s; }, R"({"name":"Bob","role":"encoder","is_active":true})"},
        {"an empty role choice stores encoder", kFirm, R"({"id":4,"name":"Bob","role":"admin"})",
         [](MemberForm& f) { f.setRole(QString()); }, R"({"name":"Bob","role":"encoder","is_active":true})"},
    };
    // In the case with an auth_source, a password of three characters is neither refused nor sent.
    // In the one after it the member has no e-mail and errors() is still empty, so an edit does
    // not ask for one.
    for (const auto& c : cases) {
        // Left empty when the case has no member, which is how MemberForm knows that somebody is
        // being added.
        std::optional<FirmMember> member;
        if (c.member)
            member = memberOf(c.member);
        MemberForm form(firmOf(c.firm), member);
        c.edit(form);
        const auto errors = form.errors();
        // Checks only that the expected field is among the errors; others may be there too.
        // result() is not asked of a refused form.
        if (!c.result) {
            EXPECT_TRUE(errors.count(QString::fromLatin1(c.error))) << c.name;
            continue;
        }
        EXPECT_TRUE(errors.empty()) << c.name;
        // Both sides are dumped by the same Json type, so the spacing of the expected text does
        // not count, while the order inside an array does.
        EXPECT_EQ(form.result().dump(), Json::parse(c.result).dump()) << c.name;
    }
}

TEST(MemberForm, LabelsAndChecklist)
{
    // The checklist needs both a firm with dossiers and a role that is assigned to them: admin
    // hides it, and so does the firm read from "{}".
    MemberForm add(firmOf(kFirm), std::nullopt);
    EXPECT_EQ(add.passwordLabelKey(), u"team.password"_s);
    EXPECT_TRUE(add.showsChecklist());
    add.setRole(u"admin"_s);
    EXPECT_FALSE(add.showsChecklist());
    EXPECT_FALSE(MemberForm(firmOf("{}"), std::nullopt).showsChecklist());
    // Three labels for one field: one for adding, another for editing, and a third for a member
    // whose auth_source names another product, whatever else the member holds.
    EXPECT_EQ(MemberForm(firmOf(kFirm), memberOf(R"({"id":1})")).passwordLabelKey(), u"team.password_new"_s);
    const MemberForm brevalund(firmOf(kFirm), memberOf(R"({"id":1,"auth_source":"brevalund"})"));
    EXPECT_EQ(brevalund.passwordLabelKey(), u"team.password_brevalund"_s);
    // A member the service sent without a role starts as encoder.
    EXPECT_EQ(MemberForm(firmOf(kFirm), memberOf(R"({"id":1})")).role(), u"encoder"_s);
}

TEST(MemberCompaniesForm, StartsFromTheMembersDossiers)
{
    struct C {
        const char* member;
        // Works on the form alone. It is built from the member without the firm, so ticking d3,
        // which the member does not have, is accepted and goes after d1 and d2.
        std::function<void(MemberCompaniesForm&)> edit;
        QString role;
        QStringList tokens;
    } cases[] = {
        {R"({"id":1})", [](MemberCompaniesForm&) {}, u"encoder"_s, {}},
        // the first dossier's role goes to every ticked one
        {R"({"id":1,"companies":[{"public_token":"d1","role":"reviewer"},{"public_token":"d2","role":"manager"}]})",
         [](MemberCompaniesForm& f) { f.tick(u"d3"_s, true); },
         u"reviewer"_s,
         {u"d1"_s, u"d2"_s, u"d3"_s}},
        {R"({"id":1,"companies":[{"public_token":"d1"},{"public_token":"d2"}]})",
         [](MemberCompaniesForm& f) {
             // Unticking everything is allowed and leaves an empty list. The role is encoder
             // because neither dossier came with one.
             f.tick(u"d1"_s, false);
             f.tick(u"d2"_s, false);
         },
         u"encoder"_s,
         {}},
        {R"({"id":1,"companies":[{"public_token":"d1"}]})",
         [](MemberCompaniesForm& f) { f.setRole(QString()); },
         u"encoder"_s,
         {u"d1"_s}},
    };
    for (const auto& c : cases) {
        MemberCompaniesForm form(memberOf(c.member));
        c.edit(form);
        EXPECT_EQ(form.role(), c.role) << c.member;
        EXPECT_EQ(form.tokens(), c.tokens) << c.member;
    }
}

TEST(CompanyMembersForm, KeepsTheDossiersOrderThenTicking)
{
    struct C {
        const char* name;
        const char* company;
        std::function<void(CompanyMembersForm&)> edit;
        const char* result;
    } cases[] = {
        {"nobody yet, one ticked", R"({"members":[]})", [](CompanyMembersForm& f) { f.tick(5, true); },
         R"([{"user_id":5,"role":"encoder"}])"},
        {"untouched entries are returned as they came (a full-access one too)",
         R"({"members":[{"id":1,"role":"manager"},{"id":9,"role":"reviewer"}]})", [](CompanyMembersForm&) {},
         R"([{"user_id":1,"role":"manager"},{"user_id":9,"role":"reviewer"}])"},
        {"unticked and ticked again: encoder, at the end",
         R"({"members":[{"id":1,"role":"manager"},{"id":2,"role":"reviewer"}]})",
         [](CompanyMembersForm& f) {
             // Unticking drops the entry together with its manager role. Ticking again appends a
             // new one: [1 manager, 2 reviewer] becomes [2 reviewer], then [2 reviewer, 1
             // encoder].
             f.tick(1, false);
             f.tick(1, true);
         },
         R"([{"user_id":2,"role":"reviewer"},{"user_id":1,"role":"encoder"}])"},
        {"a role chosen, an empty choice is encoder", R"({"members":[{"id":1},{"id":2}]})",
         [](CompanyMembersForm& f) {
             // Choosing a role changes the entry where it stands, so 1 stays before 2, unlike
             // unticking and ticking again.
             f.setRole(1, u"manager"_s);
             f.setRole(2, QString());
         },
         R"([{"user_id":1,"role":"manager"},{"user_id":2,"role":"encoder"}])"},
    };
    for (const auto& c : cases) {
        CompanyMembersForm form(FirmCompany::fromJson(Json::parse(c.company)));
        c.edit(form);
        EXPECT_EQ(form.result().dump(), Json::parse(c.result).dump()) << c.name;
    }
    const CompanyMembersRows rows = companyMembersRows(
        firmOf(R"({"members":[{"id":1,"all_companies":true},{"id":2},{"id":3,"all_companies":true}]})"));
    EXPECT_EQ(rows.fullAccess.size(), 2u);
    // Stops the test if the list is empty, since front() has no defined result on an empty vector.
    ASSERT_EQ(rows.assignable.size(), 1u);
    EXPECT_EQ(rows.assignable.front()->id, 2);
}

} // namespace
