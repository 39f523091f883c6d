"""The nuclides of photon_production_table, in table order (byte-wise by name).

A key gets a record only when its own evaluation is staged and gives photon
production data (photon_production.py says which do not).

MF12_KEYS are the nuclides whose evaluations give photon production in
MF12-MF15 (or could, for the keys that run on stand-ins); MF6_KEYS are the
nuclides whose staged evaluations give their photons only as MF6 reaction
products: calcium (concrete), zinc, osmium, Pb204, Pb206 (lead), V50 and a few
fission products and actinides. He3, Am242 and Am242_m1 are among them
although they end up without a record (no photon product the generator reads).
Hydrogen keeps no record.
"""

MF12_KEYS = (
    "Ac225", "Ac226", "Ac227", "Ag107", "Ag108", "Ag109", "Ag111", "Ag112", "Ag113", "Ag114",
    "Ag115", "Ag116", "Ag118_m1", "Al26_m1", "Al27", "Am240", "Am241", "Am243", "Ar37", "Ar39",
    "Ar40", "Ar41", "As73", "As74", "As75", "Au197", "B10", "B11", "Ba131", "Ba133", "Ba139", "Be7",
    "Be9", "Bi209", "Bi210_m1", "Bk245", "Bk246", "Bk247", "Bk248", "Bk249", "Bk250", "Br80", "C12",
    "Ca41", "Ca45", "Ca47", "Cd106", "Cd107", "Cd109", "Cd111", "Cd115_m1", "Ce136", "Ce137",
    "Ce137_m1", "Ce138", "Ce139", "Ce143", "Cf246", "Cf247", "Cf248", "Cf249", "Cf250", "Cf251",
    "Cf252", "Cf253", "Cf254", "Cl35", "Cl36", "Cl37", "Cm240", "Cm241", "Cm242", "Cm243", "Cm244",
    "Cm245", "Cm246", "Cm247", "Cm248", "Cm249", "Cm250", "Co58", "Co59", "Cr50", "Cr51", "Cr52",
    "Cr53", "Cr54", "Cs133", "Cu63", "Cu64", "Cu65", "Dy155", "Dy156", "Dy157", "Dy158", "Dy160",
    "Dy161", "Dy162", "Dy163", "Dy164", "Er162", "Er163", "Er164", "Er165", "Er166", "Er167",
    "Er168", "Er169", "Er170", "Es251", "Es252", "Es253", "Es254", "Es254_m1", "Es255", "Eu153",
    "Eu157", "F19", "Fe54", "Fe55", "Fe56", "Fe57", "Fe58", "Fm255", "Ga70", "Gd152", "Gd153",
    "Gd154", "Gd155", "Gd156", "Gd157", "Gd158", "Gd159", "Gd160", "Ge70", "Ge71", "Ge72", "Ge73",
    "Ge74", "Ge75", "Ge76", "H2", "Hf174", "Hf175", "Hf176", "Hf177", "Hf178", "Hf179", "Hf180",
    "Hf181", "Hf182", "Hg196", "Hg197", "Hg197_m1", "Hg198", "Hg199", "Hg200", "Hg201", "Hg202",
    "Hg203", "Hg204", "Ho165", "Ho166_m1", "I127", "I128", "I130", "I132", "I132_m1", "I133",
    "I134", "In114", "Ir191", "Ir192", "Ir193", "Ir194_m1", "K39", "K40", "K41", "Kr78", "Kr79",
    "Kr81", "Kr85", "La140", "Li6", "Li7", "Mg24", "Mg25", "Mg26", "Mn54", "Mn55", "Mo92", "Mo93",
    "Mo94", "Mo95", "Mo96", "Mo97", "Mo98", "N14", "N15", "Na23", "Nb93", "Nd142", "Nd143", "Nd144",
    "Nd145", "Nd146", "Nd147", "Nd148", "Nd149", "Nd150", "Ne20", "Ne21", "Ne22", "Ni58", "Ni59",
    "Ni60", "Ni61", "Ni62", "Ni63", "Ni64", "Np234", "Np235", "Np236", "Np236_m1", "Np237", "Np238",
    "Np239", "O16", "Os185", "Os191", "P31", "Pa229", "Pa230", "Pa231", "Pa232", "Pa233", "Pb205",
    "Pb208", "Pd102", "Pd103", "Pd104", "Pd105", "Pd106", "Pd108", "Pd109", "Pd110", "Pm143",
    "Pm144", "Pm145", "Pm146", "Pm150", "Pm151", "Po208", "Po209", "Po210", "Pr141", "Pr142",
    "Pt190", "Pt191", "Pt192", "Pt193", "Pt194", "Pt195", "Pt196", "Pt197", "Pt198", "Pu236",
    "Pu237", "Pu239", "Pu240", "Pu241", "Pu242", "Pu243", "Pu244", "Pu245", "Pu246", "Rb86",
    "Re185", "Re186_m1", "Re187", "Rh103", "Rh104", "Ru101", "Ru97", "S32", "S33", "S34", "S35",
    "S36", "Sb122", "Sb126", "Sc45", "Se75", "Se81", "Si28", "Si29", "Si30", "Si31", "Si32",
    "Sm144", "Sm145", "Sm146", "Sm147", "Sm148", "Sm149", "Sm150", "Sm151", "Sm152", "Sm153",
    "Sm154", "Sn113", "Sn120", "Sn121_m1", "Sn125", "Sr84", "Sr85", "Ta180", "Ta181", "Tb158",
    "Tb160", "Tb161", "Tc98", "Tc99", "Te121", "Te121_m1", "Te131", "Te131_m1", "Te132", "Th227",
    "Th228", "Th229", "Th230", "Th231", "Th232", "Th233", "Th234", "Ti46", "Ti47", "Ti48", "Ti49",
    "Ti50", "Tl203", "Tl204", "Tl205", "Tm168", "Tm169", "Tm170", "Tm171", "U230", "U231", "U232",
    "U233", "U234", "U235", "U236", "U237", "U238", "U239", "U240", "U241", "V49", "V51", "W180",
    "W181", "W182", "W183", "W184", "W185", "W186", "Xe123", "Xe124", "Xe125", "Xe127", "Xe131",
    "Y89", "Y90", "Yb168", "Yb169", "Yb170", "Yb171", "Yb172", "Yb173", "Yb174", "Yb175", "Yb176",
    "Zn69", "Zr90", "Zr91", "Zr92", "Zr93", "Zr94", "Zr95", "Zr96",
)

MF6_KEYS = (
    "Ag117", "Am242", "Am242_m1", "Ca40", "Ca42", "Ca43", "Ca44", "Ca46", "Ca48", "Cs134", "Dy154",
    "Dy159", "Eu155", "He3", "Os184", "Os186", "Os187", "Os188", "Os189", "Os190", "Os192", "Pb204",
    "Pb206", "Pm147", "V50", "Zn64", "Zn65", "Zn66", "Zn67", "Zn68", "Zn70",
)

PRODUCTION_KEYS = tuple(sorted(set(MF12_KEYS) | set(MF6_KEYS), key=str.encode))
