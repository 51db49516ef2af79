// The shared accelerometer. This machine has none: it keeps its delegate and
// update interval but never produces a reading.
#pragma once

#include "host/foundation/NSFoundationTypes.h"
#include "host/foundation/NSObject.h"

class UIAccelerometer;

// One reading, in g along the device's axes.
class UIAcceleration : public NSObject {
public:
    NSTimeInterval timestamp() const { return timestamp_; }
    double x() const { return x_; }
    double y() const { return y_; }
    double z() const { return z_; }

protected:
    ~UIAcceleration() override = default;

    NSTimeInterval timestamp_ = 0;
    double x_ = 0, y_ = 0, z_ = 0;
};

class UIAccelerometerDelegate {
public:
    virtual ~UIAccelerometerDelegate() = default;
    // accelerometer:didAccelerate: (optional).
    virtual void accelerometer(UIAccelerometer* accelerometer, UIAcceleration* acceleration) {
        (void)accelerometer;
        (void)acceleration;
    }
};

class UIAccelerometer : public NSObject {
public:
    static UIAccelerometer* sharedAccelerometer();

    // Not retained, as the platform's delegate.
    UIAccelerometerDelegate* delegate() const { return delegate_; }
    void setDelegate(UIAccelerometerDelegate* delegate) { delegate_ = delegate; }
    NSTimeInterval updateInterval() const { return updateInterval_; }
    void setUpdateInterval(NSTimeInterval seconds) { updateInterval_ = seconds; }

protected:
    ~UIAccelerometer() override = default;

private:
    UIAccelerometerDelegate* delegate_ = nullptr;
    NSTimeInterval updateInterval_ = 0;
};
