#include "detectors/detect_task.h"

#include <gtest/gtest.h>

#include <memory>
#include <type_traits>
#include <vector>

namespace {

// A detector that owns a resource and reports when it is released, as the
// real detectors own their images.
class CountingDetector : public vc::DetectTask {
public:
    CountingDetector(vc::FrameContext* context, int* released)
        : DetectTask(context), buffer(4096, 7), released_(released) {}
    ~CountingDetector() override { ++*released_; }
    void processFrame() override {}
    void calibrate() override {}
    std::vector<unsigned char> buffer;

private:
    int* released_;
};

// A second level, like the circle detectors under their common base.
class DerivedCounting : public CountingDetector {
public:
    using CountingDetector::CountingDetector;
    ~DerivedCounting() override { extra.clear(); }
    std::vector<int> extra = std::vector<int>(100, 1);
};

}  // namespace

static_assert(std::has_virtual_destructor<vc::DetectTask>::value,
              "detectors are deleted through base pointers");
static_assert(!std::is_copy_constructible<vc::DetectTask>::value, "detectors own images");

// Deleting through the base used to skip the concrete destructor and leak
// its images (undefined behaviour); both levels must now release.
TEST(DetectTask, DeletionThroughAnyBaseRunsTheConcreteDestructor) {
    int released = 0;
    {
        std::unique_ptr<vc::DetectTask> a(new CountingDetector(nullptr, &released));
        std::unique_ptr<vc::DetectTask> b(new DerivedCounting(nullptr, &released));
        std::unique_ptr<CountingDetector> c(new DerivedCounting(nullptr, &released));
    }
    EXPECT_EQ(released, 3);
}

TEST(DetectTask, StartsUncalibratedWithTheGivenContext) {
    int released = 0;
    auto* context = reinterpret_cast<vc::FrameContext*>(0x1000);
    CountingDetector d(context, &released);
    EXPECT_EQ(d.frameContext, context);
    EXPECT_FALSE(d.calibrated);
}
