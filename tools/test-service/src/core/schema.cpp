/*
 * Decides whether a database file may be reused and then fills it with the service's tables,
 * indexes and one view. prepareDatabase reads the file's application id and its number of schema
 * objects, and either leaves the file alone, has it emptied, or throws DatabaseError. createSchema
 * runs one SQL script that first stamps the application id and then builds the tables. The two are
 * tied by that stamp: what createSchema writes now is what lets prepareDatabase wipe the file at a
 * later start. prepareDatabase has to be called first, since the script expects its tables not to
 * exist yet.
 */
#include "core/schema.h"

#include "core/database.h"

namespace kvts {

namespace {

// 'KVTS': marks a database file as one this service made and may therefore wipe.
constexpr long long kApplicationId = 0x4B565453;

} // namespace

// Judges the file by two values, its application id and its object count. A new file gives 0 and
// 0: no throw, no wipe. One stamped by createSchema gives 1263948883 and a count above 0: it
// passes the first test and is emptied by the second. A file with tables and another id, the
// default 0 included, throws before resetToEmpty can be reached, so its contents stay as they
// were. A file with no objects but a nonzero id is emptied whatever that id is, as it has no
// tables to lose.
void prepareDatabase(Database& db)
{
    // Declared outside the block below because both values must outlive the two statements that
    // read them. 0 is also what SQLite keeps in the header of a file whose application id was not
    // set, so this start value and an unstamped file look the same to the tests further down.
    long long applicationId = 0;
    // Counts rows of the schema table, so it measures what is defined in the file and not how much
    // data it holds. A database with one empty table already counts as 1 and is refused if its id
    // is not ours, even though no record would be lost by wiping it.
    long long objects = 0;
    {
        // Both statements must be finished before the database can be wiped.
        auto idQuery = db.prepare("PRAGMA application_id;");
        applicationId = idQuery.step() ? idQuery.integer(0) : 0;
        // sqlite_schema lists tables, indexes, views and triggers alike, including the automatic
        // indexes SQLite makes for UNIQUE constraints. So a file that holds nothing but a view is
        // not taken for empty, and after createSchema the figure is larger than the number of
        // CREATE statements in the script. The tests below ask just whether it is above 0, so
        // adding tables does not affect them.
        auto countQuery = db.prepare("SELECT COUNT(*) FROM sqlite_schema;");
        // COUNT(*) without GROUP BY yields one row even when there is nothing to count, so a new
        // file gives 0 through that row. The block closes right after this line to end both
        // queries; one still open would keep a read going on the very database that is about to be
        // emptied.
        objects = countQuery.step() ? countQuery.integer(0) : 0;
    }

    // This test has to come before the wipe, since nothing after resetToEmpty could bring the data
    // back. It needs both parts: without the count, a new file with id 0 would be refused and the
    // service could not start on a fresh path; without the id, another program's database would be
    // emptied. For example, 12 objects with id 0 throws, while 0 objects with id 0 goes on.
    if (objects > 0 && applicationId != kApplicationId)
        throw DatabaseError("the database file holds data that is not the test service's; refusing to wipe it");
    // Reached with a foreign id only if the file has no objects. The second part catches a file
    // that was stamped but has no tables yet, as can happen when the script of createSchema stops
    // after its first statement. The case of 0 and 0 skips the wipe, because a new file is already
    // what createSchema expects.
    if (objects > 0 || applicationId != 0)
        db.resetToEmpty();
}

// Relies on prepareDatabase having run. The CREATE statements, save the one for entry_periods,
// carry no IF NOT EXISTS, so a second call on the same database fails at the first table, firms,
// instead of leaving an older layout in place. Nothing here alters an existing table: a changed
// column takes effect because the file is emptied and built anew, so rows that must be there after
// a start have to be written again. Foreign keys are declared here, but SQLite enforces them just
// on connections that switch them on.
void createSchema(Database& db)
{
    // The stamp comes first so that a script that breaks off later leaves a file prepareDatabase
    // still recognises and can empty. Its decimal value must equal kApplicationId: with the two
    // apart, the next start would refuse the service's own file. third_parties_trash must follow
    // third_parties, as it copies that table's columns when it is created; CREATE TABLE AS takes
    // names and type affinity but no key, default or constraint, so id is not unique there.
    // sync_log uses AUTOINCREMENT, so a seq is not given out twice even after rows are deleted.
    db.execScript(R"sql(
PRAGMA application_id = 1263948883; -- 0x4B565453, kApplicationId

CREATE TABLE firms (
    id                INTEGER PRIMARY KEY,
    public_token      TEXT NOT NULL UNIQUE,
    name              TEXT NOT NULL,
    enterprise_number TEXT,
    vat_number        TEXT,
    country_code      TEXT NOT NULL DEFAULT 'BE',
    locale            TEXT NOT NULL DEFAULT 'fr',
    email             TEXT,
    phone             TEXT,
    itaa_number       TEXT,
    itaa_status       TEXT,
    itaa_quality      TEXT,
    address           TEXT,
    postal_code       TEXT,
    city              TEXT,
    website           TEXT,
    logo_url          TEXT,
    is_partner        INTEGER NOT NULL DEFAULT 0,
    source            TEXT NOT NULL DEFAULT 'local',
    synced_at         TEXT
);

CREATE TABLE users (
    id                   INTEGER PRIMARY KEY,
    name                 TEXT NOT NULL,
    email                TEXT NOT NULL UNIQUE COLLATE NOCASE,
    password_salt        TEXT,
    password_hash        TEXT,
    locale               TEXT,
    is_platform_admin    INTEGER NOT NULL DEFAULT 0,
    is_demo              INTEGER NOT NULL DEFAULT 0,
    totp_enabled         INTEGER NOT NULL DEFAULT 0,
    sms_2fa_enabled      INTEGER NOT NULL DEFAULT 0,
    sms_2fa_phone        TEXT,
    sms_2fa_available    INTEGER NOT NULL DEFAULT 1,
    must_change_password INTEGER NOT NULL DEFAULT 0,
    phone                TEXT,
    phone_country        TEXT,
    country_code         TEXT,
    auth_source          TEXT NOT NULL DEFAULT 'local',
    is_active            INTEGER NOT NULL DEFAULT 1
);

CREATE TABLE firm_members (
    firm_id       INTEGER NOT NULL REFERENCES firms(id),
    user_id       INTEGER NOT NULL REFERENCES users(id),
    role          TEXT NOT NULL,
    is_active     INTEGER NOT NULL DEFAULT 1,
    all_companies INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (firm_id, user_id)
);

-- The temporary password last handed to a member (its value is never kept).
CREATE TABLE member_temp_passwords (
    firm_id    INTEGER NOT NULL REFERENCES firms(id),
    user_id    INTEGER NOT NULL REFERENCES users(id),
    expires_at TEXT NOT NULL,
    PRIMARY KEY (firm_id, user_id)
);

CREATE TABLE companies (
    id                INTEGER PRIMARY KEY,
    public_token      TEXT NOT NULL UNIQUE,
    firm_id           INTEGER REFERENCES firms(id),
    name              TEXT NOT NULL,
    code              TEXT,
    legal_form        TEXT,
    legal_form_code   TEXT,
    enterprise_number TEXT,
    vat_number        TEXT,
    address           TEXT,
    street            TEXT,
    house_number      TEXT,
    box               TEXT,
    postal_code       TEXT,
    city              TEXT,
    country           TEXT,
    country_pack      TEXT NOT NULL DEFAULT 'BE',
    vat_regime        TEXT NOT NULL DEFAULT 'quarterly',
    currency          TEXT NOT NULL DEFAULT 'EUR',
    locale            TEXT NOT NULL DEFAULT 'fr',
    source            TEXT NOT NULL DEFAULT 'manual',
    external_id       TEXT,
    synced_at         TEXT,
    main_nace_code    TEXT,
    logo_url          TEXT,
    icon_url          TEXT,
    settings          TEXT NOT NULL DEFAULT '{}',
    company_sheet_at  TEXT
);

CREATE TABLE company_nace (
    company_id     INTEGER NOT NULL REFERENCES companies(id),
    position       INTEGER NOT NULL,
    code           TEXT NOT NULL,
    classification TEXT NOT NULL,
    label          TEXT,
    PRIMARY KEY (company_id, position)
);

-- How the register answers for a dossier's sheet, as a test switched it: "full" (every part)
-- or "vies" (the validity of the number alone), and how many establishments it lists.
CREATE TABLE company_sheet_switches (
    company_id     INTEGER PRIMARY KEY REFERENCES companies(id),
    shape          TEXT NOT NULL DEFAULT 'full',
    establishments INTEGER NOT NULL DEFAULT 2
);

-- Who may open a dossier besides the firm members who work on every dossier.
CREATE TABLE company_users (
    company_id INTEGER NOT NULL REFERENCES companies(id),
    user_id    INTEGER NOT NULL REFERENCES users(id),
    role       TEXT NOT NULL,
    is_active  INTEGER NOT NULL DEFAULT 1,
    PRIMARY KEY (company_id, user_id)
);

CREATE TABLE fiscal_years (
    id         INTEGER PRIMARY KEY,
    company_id INTEGER NOT NULL REFERENCES companies(id),
    code       TEXT NOT NULL,
    starts_on  TEXT NOT NULL,
    ends_on    TEXT NOT NULL,
    is_closed  INTEGER NOT NULL DEFAULT 0,
    closed_at  TEXT
);
CREATE INDEX fiscal_years_company ON fiscal_years(company_id);

CREATE TABLE periods (
    id             INTEGER PRIMARY KEY,
    fiscal_year_id INTEGER NOT NULL REFERENCES fiscal_years(id),
    number         INTEGER NOT NULL,
    label          TEXT NOT NULL,
    starts_on      TEXT NOT NULL,
    ends_on        TEXT NOT NULL,
    is_locked      INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX periods_year ON periods(fiscal_year_id);

CREATE TABLE vat_codes (
    id          INTEGER PRIMARY KEY,
    company_id  INTEGER NOT NULL REFERENCES companies(id),
    code        TEXT NOT NULL,
    label       TEXT NOT NULL,
    rate        REAL NOT NULL,
    direction   TEXT NOT NULL,
    nature      TEXT NOT NULL,
    description TEXT
);
CREATE INDEX vat_codes_company ON vat_codes(company_id);

CREATE TABLE accounts (
    id                  INTEGER PRIMARY KEY,
    company_id          INTEGER NOT NULL REFERENCES companies(id),
    number              TEXT NOT NULL,
    label               TEXT NOT NULL,
    default_vat_code_id INTEGER REFERENCES vat_codes(id),
    UNIQUE (company_id, number)
);

CREATE TABLE journals (
    id                 INTEGER PRIMARY KEY,
    company_id         INTEGER NOT NULL REFERENCES companies(id),
    code               TEXT NOT NULL,
    label              TEXT NOT NULL,
    type               TEXT NOT NULL,
    control_account_id INTEGER REFERENCES accounts(id),
    iban               TEXT,
    is_active          INTEGER NOT NULL DEFAULT 1,
    is_default         INTEGER NOT NULL DEFAULT 0,
    description        TEXT,
    UNIQUE (company_id, code)
);

-- A dossier's Peppol registration once it changed on the service (register, recheck,
-- transport, deregistration); a dossier without a row shows its seeded state.
CREATE TABLE peppol_states (
    company_id INTEGER PRIMARY KEY REFERENCES companies(id),
    status     TEXT NOT NULL,
    transport  TEXT
);

CREATE TABLE third_parties (
    id                  INTEGER PRIMARY KEY,
    company_id          INTEGER NOT NULL REFERENCES companies(id),
    type                TEXT NOT NULL,
    code                TEXT NOT NULL,
    name                TEXT NOT NULL,
    vat_number          TEXT,
    country             TEXT NOT NULL DEFAULT 'BE',
    iban                TEXT,
    bic                 TEXT,
    email               TEXT,
    address             TEXT,
    postal_code         TEXT,
    city                TEXT,
    contact_name        TEXT,
    language            TEXT,
    category            TEXT,
    currency            TEXT NOT NULL DEFAULT 'EUR',
    vat_status          TEXT NOT NULL DEFAULT 'subject',
    phone               TEXT,
    payment_terms_days  INTEGER,
    is_natural_person   INTEGER NOT NULL DEFAULT 0,
    notes               TEXT,
    default_vat_code_id INTEGER REFERENCES vat_codes(id),
    default_account_id  INTEGER REFERENCES accounts(id),
    enterprise_number   TEXT,
    vies_valid          INTEGER,
    vies_checked_at     TEXT,
    activity_status     TEXT NOT NULL DEFAULT 'unknown',
    legal_form_code     TEXT,
    nace_code           TEXT,
    house_number        TEXT,
    box                 TEXT,
    address_line_2      TEXT,
    fax                 TEXT,
    website             TEXT,
    bank_account        TEXT,
    form_281_50_type    TEXT,
    profession_281_50   TEXT
);
CREATE INDEX third_parties_company ON third_parties(company_id);
-- The parties deleted from a dossier, as they were, until they are restored.
CREATE TABLE third_parties_trash AS SELECT * FROM third_parties WHERE 0;

CREATE TABLE journal_entries (
    id                INTEGER PRIMARY KEY,
    company_id        INTEGER NOT NULL REFERENCES companies(id),
    journal_id        INTEGER NOT NULL REFERENCES journals(id),
    fiscal_year_id    INTEGER NOT NULL REFERENCES fiscal_years(id),
    number            INTEGER NOT NULL,
    entry_date        TEXT NOT NULL,
    due_date          TEXT,
    label             TEXT NOT NULL,
    reference         TEXT,
    third_party_id    INTEGER REFERENCES third_parties(id),
    status            TEXT NOT NULL DEFAULT 'posted',
    reversed_entry_id INTEGER REFERENCES journal_entries(id),
    posted_at         TEXT,
    created_by        INTEGER REFERENCES users(id),
    document_id       INTEGER
);
CREATE INDEX journal_entries_company ON journal_entries(company_id);
-- With the number, a journal's next number is read from the index's last entry rather than from
-- every entry of the journal.
CREATE INDEX journal_entries_journal ON journal_entries(journal_id, number);
-- The register pages a year in date order, in either direction, straight from these.
CREATE INDEX journal_entries_year_date ON journal_entries(company_id, fiscal_year_id, entry_date, number, id);
CREATE INDEX journal_entries_year_date_desc ON journal_entries(company_id, fiscal_year_id, entry_date DESC, number, id);

CREATE TABLE entry_lines (
    id                  INTEGER PRIMARY KEY,
    entry_id            INTEGER NOT NULL REFERENCES journal_entries(id),
    position            INTEGER NOT NULL,
    account_id          INTEGER NOT NULL REFERENCES accounts(id),
    debit_cents         INTEGER NOT NULL DEFAULT 0,
    credit_cents        INTEGER NOT NULL DEFAULT 0,
    label               TEXT,
    reconciliation_code TEXT,
    third_party_id      INTEGER REFERENCES third_parties(id),
    vat_code_id         INTEGER REFERENCES vat_codes(id),
    vat_base_cents      INTEGER
);
CREATE INDEX entry_lines_entry ON entry_lines(entry_id);

-- When a dossier's official status was last refreshed (one dossier or a batch of them).
CREATE TABLE compliance_checks (
    company_id INTEGER PRIMARY KEY REFERENCES companies(id),
    checked_at TEXT NOT NULL
);
-- The fiscal years whose depreciation of an asset (a canned one or one the dossier created) was
-- booked.
CREATE TABLE asset_depreciations (
    company_id     INTEGER NOT NULL REFERENCES companies(id),
    asset_id       INTEGER NOT NULL,
    fiscal_year_id INTEGER NOT NULL REFERENCES fiscal_years(id),
    booked_at      TEXT NOT NULL,
    PRIMARY KEY (company_id, asset_id, fiscal_year_id)
);
-- The disposals of the register's own assets (those made in a dossier keep theirs in their record).
CREATE TABLE asset_disposals (
    company_id  INTEGER NOT NULL REFERENCES companies(id),
    asset_id    INTEGER NOT NULL,
    disposed_on TEXT NOT NULL,
    price_cents INTEGER NOT NULL,
    PRIMARY KEY (company_id, asset_id)
);
-- The reminders sent for an open ledger line of a party: how many, and when the last one went.
CREATE TABLE line_reminders (
    line_id INTEGER PRIMARY KEY REFERENCES entry_lines(id),
    level   INTEGER NOT NULL,
    sent_at TEXT NOT NULL
);
-- The period an entry was booked in, where its date does not say it: a late entry booked in
-- an earlier month, and the year-end's closing (period 99) and opening (period 0) entries.
CREATE TABLE IF NOT EXISTS entry_periods (
    entry_id  INTEGER PRIMARY KEY,
    period_id INTEGER NOT NULL
);
-- The entries the year-end booked, with the number of their period (0 or 99): they are no
-- movement of the year, so turnover, VAT and the monthly figures leave them out.
CREATE VIEW year_end_entries AS
    SELECT ep.entry_id, p.number FROM entry_periods ep JOIN periods p ON p.id = ep.period_id
    WHERE p.number IN (0, 99);

CREATE TABLE documents (
    id                 INTEGER PRIMARY KEY,
    company_id         INTEGER NOT NULL REFERENCES companies(id),
    external_id        TEXT NOT NULL DEFAULT '',
    type               TEXT NOT NULL,
    direction          TEXT NOT NULL,
    is_credit_note     INTEGER NOT NULL DEFAULT 0,
    number             TEXT,
    document_date      TEXT,
    due_date           TEXT,
    subject            TEXT,
    communication      TEXT,
    currency           TEXT NOT NULL DEFAULT 'EUR',
    amount_net_cents   INTEGER NOT NULL DEFAULT 0,
    amount_vat_cents   INTEGER NOT NULL DEFAULT 0,
    amount_gross_cents INTEGER NOT NULL DEFAULT 0,
    is_paid            INTEGER NOT NULL DEFAULT 0,
    third_party_id     INTEGER REFERENCES third_parties(id),
    status             TEXT NOT NULL DEFAULT 'pending',
    journal_entry_id   INTEGER REFERENCES journal_entries(id),
    origin             TEXT NOT NULL DEFAULT 'brevalund',
    created_at         TEXT NOT NULL,
    -- A JSON object whose members stand over the document's answer (files, payload, warnings,
    -- merge target, locks): the few fields no column holds.
    extras             TEXT
);
CREATE INDEX documents_company ON documents(company_id);

CREATE TABLE document_lines (
    id               INTEGER PRIMARY KEY,
    document_id      INTEGER NOT NULL REFERENCES documents(id),
    position         INTEGER NOT NULL,
    description      TEXT,
    quantity         REAL NOT NULL DEFAULT 1,
    unit_price_cents INTEGER NOT NULL DEFAULT 0,
    tax_rate         REAL NOT NULL DEFAULT 0,
    amount_net_cents INTEGER NOT NULL DEFAULT 0,
    account_id       INTEGER REFERENCES accounts(id),
    -- A correction keeps the recorded account and sets the one the line actually goes to.
    actual_account_id INTEGER REFERENCES accounts(id),
    corrected_at     TEXT
);
CREATE INDEX document_lines_document ON document_lines(document_id);

-- Bearer sessions; the token itself is never stored, only its SHA-256 digest.
CREATE TABLE sessions (
    id           INTEGER PRIMARY KEY,
    token_digest TEXT NOT NULL UNIQUE,
    user_id      INTEGER NOT NULL REFERENCES users(id),
    kind         TEXT NOT NULL,
    device_name  TEXT,
    device_id    TEXT,
    device_title TEXT,
    platform     TEXT,
    created_at   TEXT NOT NULL,
    last_used_at TEXT NOT NULL
);

-- Offline synchronisation (sync_hub.h). The version of every dossier record a sync-aware
-- write touched (a record not listed is at version 1).
CREATE TABLE sync_versions (
    company   TEXT NOT NULL,
    resource  TEXT NOT NULL,
    record_id INTEGER NOT NULL,
    version   INTEGER NOT NULL,
    PRIMARY KEY (company, resource, record_id)
);

-- What became of each client mutation id; an applied one is answered again, never re-applied.
CREATE TABLE sync_ledger (
    company            TEXT NOT NULL,
    client_mutation_id TEXT NOT NULL,
    status             TEXT NOT NULL,
    resource           TEXT,
    record_id          INTEGER,
    version            INTEGER,
    data               TEXT,
    http_status        INTEGER,
    http_body          TEXT,
    content_type       TEXT,
    applied_count      INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (company, client_mutation_id)
);

-- The changes a pull hands out, in the order they were applied.
CREATE TABLE sync_log (
    seq       INTEGER PRIMARY KEY AUTOINCREMENT,
    company   TEXT NOT NULL,
    resource  TEXT NOT NULL,
    record_id INTEGER,
    op        TEXT NOT NULL,
    data      TEXT,
    version   INTEGER
);
CREATE INDEX sync_log_company ON sync_log(company, seq);

-- Changes refused for a stale base version, until someone settles them.
CREATE TABLE sync_conflicts (
    id                 INTEGER PRIMARY KEY,
    company            TEXT NOT NULL,
    resource           TEXT NOT NULL,
    record_id          INTEGER,
    parent_id          INTEGER,
    op                 TEXT NOT NULL,
    action             TEXT,
    method             TEXT NOT NULL,
    path               TEXT NOT NULL,
    client_mutation_id TEXT,
    client_data        TEXT NOT NULL,
    server_data        TEXT NOT NULL,
    fields             TEXT NOT NULL,
    server_version     INTEGER,
    subject_label      TEXT,
    status             TEXT NOT NULL,
    resolution         TEXT,
    created_at         TEXT NOT NULL,
    resolved_at        TEXT
);

CREATE TABLE sync_counters (
    name  TEXT PRIMARY KEY,
    value INTEGER NOT NULL
);

-- Second-factor challenges handed out by a password sign-in ("mfa_token").
CREATE TABLE mfa_challenges (
    token_digest TEXT PRIMARY KEY,
    user_id      INTEGER NOT NULL REFERENCES users(id),
    expires_at   INTEGER NOT NULL
);
)sql");
}

} // namespace kvts
