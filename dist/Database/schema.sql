-- Tables of the program's database (Database/KVX_DB.db).
-- Every statement ends with ";" at the end of a line; lines starting with "--" are comments.
-- Row keys never repeat, also after a table has been emptied (AUTOINCREMENT).
-- Booleans are stored as 0/1, date-times as ISO text, f_key holds the 64-bit insert stamp.

-- Persons.
CREATE TABLE users (
    key INTEGER PRIMARY KEY AUTOINCREMENT,
    f_key INTEGER,
    last_name TEXT,
    first_name TEXT,
    address_street_nr TEXT,
    address_zip_code TEXT,
    address_location TEXT,
    address_country TEXT,
    phone TEXT,
    email TEXT,
    birthday TEXT,
    block_nr INTEGER,
    club_id INTEGER,
    issue_date TEXT,
    validity INTEGER,
    exhibitor TEXT,
    locked INTEGER,
    picture_file TEXT,
    picture_type TEXT
);
CREATE INDEX users_f_key ON users (f_key);

-- Participant entries of a person in a section.
CREATE TABLE user_adds (
    key INTEGER PRIMARY KEY AUTOINCREMENT,
    f_key INTEGER,
    user_id INTEGER,
    mech_id INTEGER,
    section_id INTEGER,
    is_licenced INTEGER,
    lic_code TEXT,
    lic_add_on TEXT,
    lic_country_code TEXT,
    lic_licenser TEXT,
    pilot_nr INTEGER,
    frequency_1 INTEGER,
    frequency_2 INTEGER,
    frequency_3 INTEGER,
    frequency_4 INTEGER,
    active_frequency INTEGER,
    transponder_id1 TEXT,
    transponder_id2 TEXT,
    transponder_id3 TEXT,
    transponder_id4 TEXT,
    temp_transponder TEXT,
    model TEXT,
    engine TEXT,
    body TEXT,
    tyres TEXT,
    radio TEXT,
    battery TEXT,
    sponsor TEXT,
    personal_goal1 TEXT,
    personal_goal2 TEXT,
    skill INTEGER,
    picture_file TEXT,
    picture_type TEXT,
    locked INTEGER
);
CREATE INDEX user_adds_f_key ON user_adds (f_key);

-- Results of one participant in one heat.
CREATE TABLE results (
    key INTEGER PRIMARY KEY AUTOINCREMENT,
    f_key INTEGER,
    group_id INTEGER,
    pilot_id INTEGER,
    h_nr INTEGER,
    r_laps INTEGER,
    r_forecast INTEGER,
    r_endtime INTEGER,
    r_besttime INTEGER,
    r_besttime_n INTEGER,
    r_mediumtime INTEGER,
    r_lastlaptime INTEGER,
    r_corrected INTEGER,
    r_was_corrected INTEGER,
    r_jury_text TEXT,
    r_laps_ori INTEGER,
    r_endtime_ori INTEGER,
    r_besttime_ori INTEGER,
    r_besttime_n_ori INTEGER,
    r_penaltytime INTEGER
);
CREATE INDEX results_f_key ON results (f_key);
CREATE INDEX results_heat ON results (group_id, h_nr);

-- Passings and laps.
CREATE TABLE laps (
    key INTEGER PRIMARY KEY AUTOINCREMENT,
    f_key INTEGER,
    group_id INTEGER,
    pilot_id INTEGER,
    h_nr INTEGER,
    lap_nr INTEGER,
    seq_nr INTEGER,
    tx_nr TEXT,
    l_time_abs INTEGER,
    hit_nr INTEGER,
    strength_nr INTEGER,
    battery_loop INTEGER,
    AMBID_Source INTEGER,
    lap_classify INTEGER,
    track_condition INTEGER,
    valid_lap INTEGER,
    l_time INTEGER,
    manual_lap INTEGER,
    car_nr INTEGER
);
CREATE INDEX laps_heat ON laps (group_id, h_nr, pilot_id);

-- Groups of a section.
CREATE TABLE groups (
    key INTEGER PRIMARY KEY AUTOINCREMENT,
    f_key INTEGER,
    g_type INTEGER,
    g_nr INTEGER,
    g_f_char TEXT,
    g_sf_nr INTEGER,
    g_f_nr INTEGER
);
CREATE INDEX groups_f_key ON groups (f_key);

-- Group to event, section and race kind.
CREATE TABLE linkup (
    key INTEGER PRIMARY KEY AUTOINCREMENT,
    f_key INTEGER,
    event_id INTEGER,
    section_id INTEGER,
    group_id INTEGER,
    group_type INTEGER
);
CREATE INDEX linkup_f_key ON linkup (f_key);

-- A participant placed in a group.
CREATE TABLE pilot (
    key INTEGER PRIMARY KEY AUTOINCREMENT,
    f_key INTEGER,
    group_id INTEGER,
    pilot_id INTEGER,
    mechanic_id INTEGER,
    p_pos INTEGER
);
CREATE INDEX pilot_f_key ON pilot (f_key);

-- Data of a group's heat.
CREATE TABLE heat_data (
    key INTEGER PRIMARY KEY AUTOINCREMENT,
    f_key INTEGER,
    group_id INTEGER,
    h_nr INTEGER,
    endmode INTEGER,
    startmode INTEGER,
    starttime TEXT,
    endtime TEXT,
    rating INTEGER,
    started INTEGER,
    confirmed INTEGER,
    counted INTEGER
);
CREATE INDEX heat_data_f_key ON heat_data (f_key);

-- Event messages.
CREATE TABLE message (
    key INTEGER PRIMARY KEY AUTOINCREMENT,
    f_key INTEGER,
    m_time TEXT,
    m_text TEXT
);

-- Participants of an event's section (only ever emptied by a participant's removal).
CREATE TABLE participant (
    key INTEGER PRIMARY KEY AUTOINCREMENT,
    f_key INTEGER,
    event_id INTEGER,
    section_id INTEGER,
    pilot_id INTEGER
);

-- One run of a heat: the laps rows above first_lap, up to the next run's first_lap, are its
-- passings (those of its group). It keeps what the page of a run left without a report needs.
CREATE TABLE heat_run (
    key INTEGER PRIMARY KEY AUTOINCREMENT,
    group_id INTEGER,
    g_nr INTEGER,
    g_type INTEGER,
    first_lap INTEGER,
    starttime TEXT,
    finished INTEGER
);

-- Schema version: this schema already holds the person fields of version 1, the heat runs of
-- version 2 and the car numbers of the laps of version 3.
CREATE TABLE db_update (
    key INTEGER PRIMARY KEY AUTOINCREMENT,
    version INTEGER,
    "update" TEXT,
    success INTEGER
);
INSERT INTO db_update (version, "update", success) VALUES (1, '2026-01-01T00:00:00.000', 1);
INSERT INTO db_update (version, "update", success) VALUES (2, '2026-01-01T00:00:00.000', 1);
INSERT INTO db_update (version, "update", success) VALUES (3, '2026-01-01T00:00:00.000', 1);
