-- A library file as an older version wrote it: no rja or material_name on parts, no directional
-- conductivities on materials, and the interface material under its old name.
CREATE TABLE parts (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    part_number TEXT NOT NULL UNIQUE,
    vendor_code TEXT,
    description TEXT,
    power REAL,
    rjb REAL,
    rjc REAL,
    tj_limit REAL,
    tc_limit REAL,
    package_type TEXT,
    footprint TEXT,
    height REAL,
    thermal_model_path TEXT,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE TABLE materials (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL UNIQUE,
    thermal_conductivity REAL NOT NULL,
    density REAL NOT NULL,
    specific_heat REAL NOT NULL,
    emissivity REAL NOT NULL,
    notes TEXT,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);
INSERT INTO parts (part_number, vendor_code, description, power, rjb, rjc, created_at, updated_at)
VALUES ('LM317T', 'TI-317', 'Adjustable regulator', 1.5, 3.0, 5.0, '2021-03-04 05:06:07', '2021-03-04 05:06:07');
INSERT INTO materials (name, thermal_conductivity, density, specific_heat, emissivity, notes, created_at, updated_at)
VALUES ('Copper', 390, 8900, 385, 0.1, 'Edited by the team', '2021-01-01 00:00:00', '2021-01-01 00:00:00'),
       ('TIM (Silicone)', 1.5, 2200, 900, 0.9, 'Old gap pad', '2021-01-02 00:00:00', '2021-01-02 00:00:00'),
       ('Kapton', 0.12, 1420, 1090, 0.8, NULL, '2021-01-03 00:00:00', '2021-01-03 00:00:00');
