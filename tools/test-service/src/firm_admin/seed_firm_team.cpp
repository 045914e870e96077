// The firm team that the administration screens show: Claire's firm is linked with the sibling
// product and, beside Claire (admin, every dossier) and Jan (encoder), counts a manager with
// every dossier, a member switched off and one who signs in through the sibling product; Jan
// holds a temporary password still pending, the member switched off one that has expired. A
// second firm, of its own administrator, has neither number and a country and a language the
// settings do not offer.
#include "core/database.h"
#include "core/secrets.h"
#include "core/seed.h"

#include <chrono>
#include <ctime>
#include <string>

namespace kvts {

namespace {

std::string isoDaysFromNow(int days)
{
    const std::time_t at =
        std::chrono::system_clock::to_time_t(std::chrono::system_clock::now() + std::chrono::hours(24 * days));
    std::tm utc{};
    gmtime_r(&at, &utc);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return buffer;
}

std::int64_t insertMember(Database& db, std::int64_t firmId, const char* name, const char* email,
                          const char* authSource, const char* role, bool active, bool allCompanies,
                          const std::string& password)
{
    const auto hash = hashPassword(password);
    db.prepare(R"sql(
        INSERT INTO users (name, email, password_salt, password_hash, locale, auth_source, country_code)
        VALUES (?, ?, ?, ?, 'fr', ?, 'BE');)sql")
        .with(std::string(name), std::string(email), hash.salt, hash.hash, std::string(authSource))
        .run();
    const std::int64_t id = db.lastInsertId();
    db.prepare("INSERT INTO firm_members (firm_id, user_id, role, is_active, all_companies) VALUES (?, ?, ?, ?, ?);")
        .with(firmId, id, std::string(role), active, allCompanies)
        .run();
    return id;
}

void tempPassword(Database& db, std::int64_t firmId, std::int64_t userId, int days)
{
    db.prepare("INSERT INTO member_temp_passwords (firm_id, user_id, expires_at) VALUES (?, ?, ?);")
        .with(firmId, userId, isoDaysFromNow(days))
        .run();
}

} // namespace

void seedFirmTeam(Database& db, const SeedFacts& facts, const std::string& password)
{
    db.prepare("UPDATE firms SET source = 'brevalund', synced_at = ? WHERE id = ?;")
        .with(isoDaysFromNow(-3), facts.firmId)
        .run();
    insertMember(db, facts.firmId, "Marc Dupuis", "marc.dupuis@fidu-delvaux.test", "local", "manager", true, true,
                 password);
    const auto luc = insertMember(db, facts.firmId, "Luc Lambert", "luc.lambert@fidu-delvaux.test", "local", "encoder",
                                  false, false, password);
    insertMember(db, facts.firmId, "Nadia Verbeke", "nadia.verbeke@brevalund.test", "brevalund", "reviewer", true,
                 false, password);
    tempPassword(db, facts.firmId, facts.collaborator.id, 5);
    tempPassword(db, facts.firmId, luc, -2);

    db.prepare(R"sql(
        INSERT INTO firms (public_token, name, country_code, locale, address, postal_code, city, source)
        VALUES (?, 'Studio Rossi', 'IT', 'es', 'Via Roma 12', '20121', 'Milano', 'local');)sql")
        .with(derivedToken("firm", 90))
        .run();
    const std::int64_t rossi = db.lastInsertId();
    insertMember(db, rossi, "Giulia Rossi", "giulia.rossi@studio-rossi.test", "local", "admin", true, true, password);
}

} // namespace kvts
