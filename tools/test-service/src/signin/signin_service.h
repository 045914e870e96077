#pragma once
// The sign-in road beyond the password itself: trusted devices and the approval of a new
// device, sign-on tokens and their tickets, password reset and change, and the sign-up
// directory (routes_signin.cpp).
//
// A user with at least one trusted device (trustDevice() below, or a device that completed an
// approved challenge) is asked for approval: a password or sign-on sign-in from a "device_id" that is not among them is answered 403
// "approval_required" with a login challenge, which a signed-in trusted device approves by
// picking the challenge's number, or the new device proves with a code ("verify"). Its
// "complete" opens the session once.
//
// Tests reach the parts that have no endpoint through these functions, called inside
// TestService::withDatabase.
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace httplib {
struct Response;
}

namespace kvts {

using Json = nlohmann::ordered_json;

class Database;
class Router;
struct RouteContext;

void registerSignInRoutes(Router& router, RouteContext& context);

// Called by the password sign-in once the password and any second factor were accepted;
// answers the approval challenge and gives true when this device must first be approved.
bool answerApprovalGate(Database& db, httplib::Response& res, std::int64_t userId, const Json& signInBody);

// A single-sign-on token ("kv1.<user>.<32 hex>.<time>.<8 hex>") for a seeded account, as
// the web application would hand it over. Throws std::invalid_argument for an unknown e-mail.
std::string issueSignOnToken(Database& db, std::string_view email);
// A single-sign-on token of someone the web application knows but who has no account here:
// the exchange answers "no_account" with a firm-creation ticket and a proposal holding one
// firm named `firmName`; "create-firm" then creates the account and the firm.
std::string issueNewcomerSignOnToken(Database& db, std::string_view email, std::string_view name,
                                     std::string_view firmName);
// A password reset token for the account, as the reset mail would carry it.
std::string issueResetToken(Database& db, std::string_view email);
// Marks the device trusted for the account without a request.
void trustDevice(Database& db, std::int64_t userId, std::string_view deviceId);
// The number the new device shows for a challenge (empty when unknown).
std::string challengeNumber(Database& db, std::string_view challengeToken);

// The tables of these routes; created on first use.
void ensureSignInTables(Database& db);

} // namespace kvts
