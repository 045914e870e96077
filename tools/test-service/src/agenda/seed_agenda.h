#pragma once
// The firm agenda's demo data (seed_agenda.cpp lists it) and the switch that adds many events.
#include <cstdint>
#include <string>

namespace kvts {

class Database;
struct SeedFacts;

void seedAgenda(Database& db, const SeedFacts& facts);

// Adds `count` meetings of the firm spread over `days` days from `firstDay` (YYYY-MM-DD), a
// few each day between 08:00 and 18:00 UTC, for lists and grids of a realistic size.
void seedAgendaEvents(Database& db, const std::string& firmToken, int count, const std::string& firstDay, int days);

} // namespace kvts
