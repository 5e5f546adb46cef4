CREATE TABLE parts (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    part_number TEXT NOT NULL UNIQUE,
    vendor_code TEXT,
    description TEXT,
    power REAL,
    rja REAL,
    rjb REAL,
    rjc REAL,
    tj_limit REAL,
    tc_limit REAL,
    package_type TEXT,
    footprint TEXT,
    height REAL,
    thermal_model_path TEXT,
    material_name TEXT,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE TABLE materials (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL UNIQUE,
    thermal_conductivity REAL NOT NULL,
    thermal_conductivity_horizontal REAL,
    thermal_conductivity_vertical REAL,
    density REAL NOT NULL,
    specific_heat REAL NOT NULL,
    emissivity REAL NOT NULL,
    notes TEXT,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);
