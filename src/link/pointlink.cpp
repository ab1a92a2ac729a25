// The one evaluation of a site-to-point link, in the direction of the transmission.
#include "link/pointlink.h"

#include <cmath>

#include "core/oldsem.h"
#include "core/text.h"
#include "link/dbprofile.h"
#include "network/antenna.h"
#include "network/nettables.h"
#include "terrain/voidcells.h"

namespace vantrel {

void EvaluatePointLink(PropagationContext& ctx, const PointLinkInputs& in, PointLinkResult& r) {
    r = PointLinkResult{};
    const PointLinkEnd& tx = in.siteReceives ? in.other : in.site;
    const PointLinkEnd& rx = in.siteReceives ? in.site : in.other;
    ctx.Propagation = in.record;
    ctx.Propagation.HeightA = tx.antenna;
    ctx.Propagation.HeightB = rx.antenna;
    int m = 0;
    bool endVoidA = false, endVoidB = false;  // the profile's first and last samples lack data
    int32_t dataFirst = -1, dataLast = -1;     // the samples with data nearest to each end
    if (in.database) {
        ctx.PathProfile[1] = 0;
        DatabaseProfileStats st;
        if (BuildDatabaseProfile(ctx, tx.lat, tx.lon, rx.lat, rx.lon, &st)) {
            const double v = ctx.PathProfile[1];
            m = std::isfinite(v) && v >= 0 && v <= kMaxPathIntervals ? static_cast<int>(RoundHalfEven(v)) : 0;
        }
        // The program's own context: the globals as the one-call profile leaves them.
        if (&ctx.PathProfile == &PathProfile && st.distanceKm > 0) PublishDatabaseProfile(st);
        r.distanceKm = &ctx.PathProfile == &PathProfile ? PathDistanceKm : st.distanceKm;
        if (&ctx.PathProfile == &PathProfile) PathVoidSamples = st.voids;
        r.voidSamples = st.voids;
        endVoidA = st.voidA, endVoidB = st.voidB;
        dataFirst = st.dataFirst, dataLast = st.dataLast;
    } else {
        ProfileStats st;
        st.extremes = false;  // the link takes the distance alone
        if (in.angles == PointLinkInputs::Angles::None) st.azimuths = AzimuthFrom::None;
        else if (in.angles == PointLinkInputs::Angles::Site) st.azimuths = in.siteReceives ? AzimuthFrom::B : AzimuthFrom::A;
        m = BuildPathProfile(ctx, tx.lon, tx.lat, rx.lon, rx.lat, &st);
        r.distanceKm = st.distanceKm;
        r.tooShort = st.tooShort;
        // Ends too close for a profile: their own ground decides, as a profile's samples would.
        if (r.tooShort) {
            float elev = 0;
            for (const PointLinkEnd* e : {&tx, &rx})
                if (MapGroundAt(e->lon, e->lat, 0, elev) == Ground::NoData) ++st.voids;
            if (st.voids > 0) {
                r.tooShort = false;
                r.noData = true;
            }
        }
        if (&ctx.PathProfile == &PathProfile) PathVoidSamples = st.voids;
        r.voidSamples = st.voids;
        endVoidA = st.voidA, endVoidB = st.voidB;
        dataFirst = st.dataFirst, dataLast = st.dataLast;
    }
    const int built = m;
    const double pr = RoundHalfEven(ctx.PathProfile[1]) + 3;
    const size_t last = pr >= 3 && pr < static_cast<double>(kPathArraySize) ? static_cast<size_t>(pr) : 3;
    const size_t otherAt = in.siteReceives ? 3 : last;
    const size_t siteAt = in.siteReceives ? last : 3;
    r.terrainKnown = m >= 1;
    if (r.terrainKnown) r.otherTerrain = static_cast<float>(ctx.PathProfile[otherAt]);
    if (in.site.setGround) ctx.PathProfile[siteAt] = in.site.ground;
    if (in.other.setGround) ctx.PathProfile[otherAt] = in.other.ground;
    // The other end stands on the terrain under it, also when the link is refused: its own sample,
    // or where that has no data the nearest sample of the profile that has.
    const bool otherVoid = in.siteReceives ? endVoidA : endVoidB;
    const int32_t nearest = in.siteReceives ? dataFirst : dataLast;
    size_t groundAt = otherAt;
    if (otherVoid && nearest >= 0 && 3 + static_cast<size_t>(nearest) < kPathArraySize) groundAt = 3 + static_cast<size_t>(nearest);
    r.otherGround = in.other.setGround ? in.other.ground : (built >= 1 ? static_cast<float>(ctx.PathProfile[groundAt]) : 0.0f);
    r.terrainKnown = r.terrainKnown && !otherVoid;
    // A profile over samples without data gives no level.
    if (m >= 1 && VoidsRefuseLevel(r.voidSamples)) {
        r.noData = true;
        m = 0;
    }
    if (m < 1) return;
    r.path = true;
    if (in.angles == PointLinkInputs::Angles::Both) {
        r.siteAzimuth = in.siteReceives ? ctx.AzimuthBA : ctx.AzimuthAB;
        r.otherAzimuth = in.siteReceives ? ctx.AzimuthAB : ctx.AzimuthBA;
        double forward = 0, reverse = 0;
        ProfileRayAngles(ctx, static_cast<int16_t>(m), forward, reverse);
        r.siteRayAngle = in.siteReceives ? reverse : forward;
        r.otherRayAngle = in.siteReceives ? forward : reverse;
    } else if (in.angles == PointLinkInputs::Angles::Site) {
        r.siteAzimuth = in.siteReceives ? ctx.AzimuthBA : ctx.AzimuthAB;
        r.siteRayAngle = ProfileRayAngle(ctx, static_cast<int16_t>(m), in.siteReceives);
    }
    ComputeLinkMargin(ctx, in.net, 1, in.entry, r.outcome);
    r.loss = ctx.Propagation.Loss;
    r.lineOfSight = ctx.Propagation.LineOfSight != 0 ? 1 : 0;
    r.urban = ctx.Propagation.UrbanLoss;
    r.forest = ctx.Propagation.ForestLoss;
}

std::string VoidProfileText(int32_t samples) {
    return L("perfil com ") + std::to_string(samples) + (samples == 1 ? L(" amostra sem dados") : L(" amostras sem dados"));
}

std::string NoDataLevelText(int32_t samples) { return L("sem dados") + " (" + VoidProfileText(samples) + ")"; }

PointLinkEnd UnitLinkEnd(int16_t net, int16_t unit) {
    PointLinkEnd e;
    if (unit < 1 || static_cast<size_t>(unit) >= Units.size()) return e;
    const UnitRecord& u = Units[static_cast<size_t>(unit)];
    e.lon = u.Lon;
    e.lat = u.Lat;
    e.antenna = MemberAntennaHeight(net, unit);
    e.setGround = true;
    e.ground = u.Elev;
    e.databaseGround = u.Elev;
    return e;
}

}  // namespace vantrel
