// Quantity reprs, the target-particle message and quantity keys.
#include <gtest/gtest.h>

#include <string>

#include "core/quantity.h"

namespace {

using namespace tolvane;

TEST(QuantityRepr, Forms) {
    EXPECT_EQ(quantity_repr(Quantity::flux()), "Quantity.flux()");
    EXPECT_EQ(quantity_repr(Quantity::dose("AP")), R"(Quantity.dose("AP"))");
    EXPECT_EQ(quantity_repr(Quantity::secondary_photon_dose("ISO")),
              R"(Quantity.secondary_photon_dose("ISO"))");
    // Any name is kept as given and escaped only in the repr.
    EXPECT_EQ(quantity_repr(Quantity::dose("a\"b\\")), R"(Quantity.dose("a\"b\\"))");
    EXPECT_EQ(quantity_repr(Quantity::dose("x\ty")), R"(Quantity.dose("x\ty"))");
    EXPECT_EQ(Quantity::dose("ap").geometry, "ap");
}

TEST(TargetParticle, Message) {
    EXPECT_EQ(target_particle_message("Neutron"), "target_particle must be 'neutron' or 'photon', got 'Neutron'");
    EXPECT_EQ(target_particle_message("it's"), "target_particle must be 'neutron' or 'photon', got 'it's'");
}

TEST(QuantityKeys, Grammar) {
    EXPECT_EQ(flux_key(Particle::Neutron), "flux-neutron");
    EXPECT_EQ(flux_key(Particle::Photon), "flux-photon");
    EXPECT_EQ(dose_key("AP", Particle::Neutron), "dose-AP-neutron");
    EXPECT_EQ(dose_key("ISO", Particle::Photon), "dose-ISO-photon");
    EXPECT_EQ(dose_key("AP", kComponentCoupledPhoton), "dose-AP-coupled-photon");
    EXPECT_EQ(dose_key("AP", kComponentTotal), "dose-AP-total");
    std::string joined;
    for (auto g : kDoseGeometries) joined += std::string(g) + ",";
    EXPECT_EQ(joined, "AP,PA,RLAT,LLAT,ROT,ISO,");
}

}  // namespace
