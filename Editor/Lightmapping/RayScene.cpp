/*
 * Answers ray queries against triangle meshes through Embree. Meshes are collected first, then
 * `build` hands their buffers to a new scene and commits it, either on the calling thread or on a
 * second one while the caller keeps getting control. Until a build succeeds the queries report no
 * hit. A query can carry a caller's filter, which travels in the library's context and accepts or
 * rejects single hits during traversal.
 */
#include "Lightmapping/RayScene.h"

#include <embree3/rtcore.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <chrono>
#include <exception>
#include <future>
#include <mutex>
#include <stdexcept>

namespace GX
{
    namespace
    {
        // One device for the process, made on first use.
        RTCDevice device()
        {
            static std::once_flag once;
            static RTCDevice made = nullptr;
            // Runs once even when the library gives no device: `made` then stays null and every
            // later call throws too.
            std::call_once(once, [] { made = rtcNewDevice(nullptr); });
            if (!made)
                throw std::runtime_error("Cannot start the ray-tracing library");
            return made;
        }

        void runFilter(const RTCFilterFunctionNArguments* args);

        // The library's context first, so that its filter finds the caller's.
        struct FilterContext
        {
            FilterContext(RayScene::Filter f, void* u) : filter(f), user(u)
            {
                rtcInitIntersectContext(&base);
                // Without a caller's filter no callback is installed, so the library takes every
                // hit as it is.
                base.filter = filter ? runFilter : nullptr;
            }
            RTCIntersectContext base;
            RayScene::Filter filter = nullptr;
            void* user = nullptr;
        };

        // Passes one candidate hit to the caller's filter. Only lane 0 is read because the queries
        // here trace single rays. While the filter runs, the ray's `tfar` holds the distance of
        // this hit, not the ray's own limit.
        void runFilter(const RTCFilterFunctionNArguments* args)
        {
            const auto* context = reinterpret_cast<const FilterContext*>(args->context);
            if (!context->filter || args->valid[0] == 0)
                return;
            const unsigned mesh = RTCHitN_geomID(args->hit, args->N, 0);
            const unsigned primitive = RTCHitN_primID(args->hit, args->N, 0);
            const float t = RTCRayN_tfar(args->ray, args->N, 0);
            const float u = RTCHitN_u(args->hit, args->N, 0);
            const float v = RTCHitN_v(args->hit, args->N, 0);
            // Clearing the lane rejects the hit, and the ray goes on as if that triangle were not
            // there.
            if (!context->filter(context->user, mesh, primitive, t, u, v))
                args->valid[0] = 0;
        }

        void fillRay(RTCRay& out, const RayScene::Ray& ray)
        {
            out.org_x = ray.origin[0];
            out.org_y = ray.origin[1];
            out.org_z = ray.origin[2];
            out.dir_x = ray.direction[0];
            out.dir_y = ray.direction[1];
            out.dir_z = ray.direction[2];
            out.tnear = ray.tnear;
            out.tfar = ray.tfar;
            out.time = 0.0f;
            // All mask bits set: no geometry is left out by its mask.
            out.mask = 0xFFFFFFFFu;
            out.id = 0;
            out.flags = 0;
        }
    }

    struct RayScene::Impl
    {
        struct Mesh
        {
            // Three floats a vertex. The scene reads this memory in place, so it must neither move
            // nor be freed while a scene uses it.
            std::vector<float> positions;
            std::vector<std::uint32_t> indices;
        };
        std::vector<Mesh> meshes;
        RTCScene scene = nullptr;
        bool built = false;
    };

    RayScene::RayScene() : impl(std::make_unique<Impl>()) {}

    RayScene::~RayScene()
    {
        // Released in the destructor's body, before `impl` and the buffers the scene points into
        // go away.
        if (impl->scene)
            rtcReleaseScene(impl->scene);
    }

    // Takes over the buffers and returns the mesh's number, counted from 0, which filters later
    // receive as `mesh`. A mesh added after a build is not hit until the next one.
    unsigned RayScene::addMesh(std::vector<float> positions, std::vector<std::uint32_t> indices)
    {
        impl->meshes.push_back({std::move(positions), std::move(indices)});
        return unsigned(impl->meshes.size() - 1);
    }

    std::size_t RayScene::meshCount() const { return impl->meshes.size(); }

    void RayScene::build(const std::function<void()>& wait)
    {
        Impl& s = *impl;
        if (s.scene)
        {
            // The old scene goes first: the padding below can reallocate position buffers it still
            // points into.
            rtcReleaseScene(s.scene);
            s.scene = nullptr;
        }
        s.built = false;
        std::size_t triangles = 0;
        for (const Impl::Mesh& m : s.meshes)
            triangles += m.indices.size() / 3;
        // With no triangle at all there is no scene; `ready` stays false and the queries return
        // false.
        if (triangles == 0)
            return;

        RTCDevice dev = device();
        RTCScene scene = rtcNewScene(dev);
        // The context filter flag is needed for the filter set per query to be called at all; the
        // robust flag favours watertight edges over speed.
        rtcSetSceneFlags(scene, RTCSceneFlags(RTC_SCENE_FLAG_ROBUST | RTC_SCENE_FLAG_CONTEXT_FILTER_FUNCTION));
        rtcSetSceneBuildQuality(scene, RTC_BUILD_QUALITY_HIGH);
        for (std::size_t number = 0; number < s.meshes.size(); ++number)
        {
            Impl::Mesh& m = s.meshes[number];
            // An empty mesh keeps its number without a geometry.
            if (m.indices.empty())
                continue;
            RTCGeometry geometry = rtcNewGeometry(dev, RTC_GEOMETRY_TYPE_TRIANGLE);
            // Shared buffers: the library reads 16 bytes from the last vertex.
            m.positions.reserve(m.positions.size() + 1);
            // The extra float is left out of the vertex count: 9 floats become 10, and (10 - 1) /
            // 3 gives 3 vertices.
            m.positions.push_back(0.0f);
            rtcSetSharedGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, m.positions.data(), 0,
                                       3 * sizeof(float), (m.positions.size() - 1) / 3);
            rtcSetSharedGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, m.indices.data(), 0,
                                       3 * sizeof(std::uint32_t), m.indices.size() / 3);
            rtcCommitGeometry(geometry);
            // Attached under the mesh's own number, so hits report that number even when empty
            // meshes were skipped. The scene keeps its own reference, so ours can be released.
            rtcAttachGeometryByID(scene, geometry, unsigned(number));
            rtcReleaseGeometry(geometry);
        }

        if (!wait)
        {
            rtcCommitScene(scene);
            const RTCError error = rtcGetDeviceError(dev);
            if (error != RTC_ERROR_NONE)
            {
                rtcReleaseScene(scene);
                throw std::runtime_error("Cannot build the ray-tracing scene (error " + std::to_string(int(error)) + ")");
            }
            s.scene = scene;
            s.built = true;
            return;
        }
        std::atomic<bool> stop{false};
        // A false return makes the library abandon the commit, which is how `stop` reaches the
        // building thread.
        rtcSetSceneProgressMonitorFunction(
            scene, [](void* flag, double) { return !static_cast<std::atomic<bool>*>(flag)->load(); }, &stop);
        // The library keeps its errors per thread: the worker reads its own.
        std::future<RTCError> job = std::async(std::launch::async, [scene, dev] {
            rtcCommitScene(scene);
            return rtcGetDeviceError(dev);
        });
        try
        {
            while (job.wait_for(std::chrono::milliseconds(2)) != std::future_status::ready)
                if (wait)
                    wait();
            if (wait)
                wait();
        }
        catch (...)
        {
            // The commit must have ended before the scene is released and before `stop`, which the
            // monitor reads, leaves the stack. The members were not set yet, so the object stays
            // unbuilt.
            stop = true;
            job.wait();
            rtcReleaseScene(scene);
            throw;
        }
        const RTCError error = job.get();
        // The scene outlives this call but `stop` does not, so the monitor must not keep its
        // address.
        rtcSetSceneProgressMonitorFunction(scene, nullptr, nullptr);
        if (error != RTC_ERROR_NONE)
        {
            rtcReleaseScene(scene);
            throw std::runtime_error("Cannot build the ray-tracing scene (error " + std::to_string(int(error)) + ")");
        }
        s.scene = scene;
        s.built = true;
    }

    // Pushes each corner away from the centroid, within the triangle's plane, and returns a bound
    // on how far barycentrics may differ from the original's. For corners (0,0,0), (3,0,0),
    // (0,3,0) the centroid is (1,1,0) and `push` is 1.2e-6; the first corner, 1.414 away, has the
    // largest share, about 1.085e-5, so the result is about 2.17e-5.
    float RayScene::inflate(const glm::dvec3 corners[3], float out[9])
    {
        const glm::dvec3 centroid = (corners[0] + corners[1] + corners[2]) / 3.0;
        double magnitude = 1e-30;
        for (int k = 0; k < 3; ++k)
            for (int axis = 0; axis < 3; ++axis)
                magnitude = std::max(magnitude, std::abs(corners[k][axis]));
        // Scaled by the largest coordinate because the rounding to float below grows with it too,
        // at about 6e-8 of the value.
        const double push = magnitude * 4e-7;
        double growth = 0.0;
        for (int k = 0; k < 3; ++k)
        {
            const glm::dvec3 away = corners[k] - centroid;
            const double length = glm::length(away);
            // The move is `push` plus a small part of the corner's distance, as a fraction of that
            // distance. A corner on the centroid has no direction to go and stays put.
            const double share = length > 0.0 ? (push + length * 1e-5) / length : 0.0;
            const glm::dvec3 p = corners[k] + away * share;
            growth = std::max(growth, share);
            out[3 * k + 0] = float(p.x);
            out[3 * k + 1] = float(p.y);
            out[3 * k + 2] = float(p.z);
        }
        // Corners grown by different shares: twice the largest bounds the
        // barycentric difference; huge growth (slivers) gives 1.
        return float(std::min(2.0 * growth, 1.0));
    }

    bool RayScene::ready() const { return impl->built; }

    bool RayScene::occluded(const Ray& ray, Filter filter, void* user) const
    {
        if (!impl->built)
            return false;
        FilterContext context(filter, user);
        RTCRay r;
        fillRay(r, ray);
        rtcOccluded1(impl->scene, &context.base, &r);
        // The library sets `tfar` to minus infinity once a hit is accepted and leaves it alone
        // otherwise.
        return r.tfar < 0.0f;
    }

    // Tells only whether an accepted hit exists. Hits can reach the filter out of distance order,
    // so a caller that records them there must not take the first for the nearest.
    bool RayScene::intersect(const Ray& ray, Filter filter, void* user) const
    {
        if (!impl->built)
            return false;
        FilterContext context(filter, user);
        RTCRayHit rh;
        fillRay(rh.ray, ray);
        // The library writes the hit only when it finds one, so the invalid number set here is
        // what a miss is recognised by.
        rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
        rh.hit.primID = RTC_INVALID_GEOMETRY_ID;
        rh.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
        rtcIntersect1(impl->scene, &context.base, &rh);
        return rh.hit.geomID != RTC_INVALID_GEOMETRY_ID;
    }

    bool RayScene::occludedRaw(const Ray& ray) const
    {
        if (!impl->built)
            return false;
        // A plain context is enough here: with no filter to find, every triangle in the ray's
        // range blocks it.
        RTCIntersectContext context;
        rtcInitIntersectContext(&context);
        RTCRay r;
        fillRay(r, ray);
        rtcOccluded1(impl->scene, &context, &r);
        return r.tfar < 0.0f;
    }
}
