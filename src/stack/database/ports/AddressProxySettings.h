// Between a device's objects and its device address proxy table.

#pragma once

namespace QVRBACnetStack {

class BACnetAbstractSyntaxType;
class BACnetDBDevice;

// Tells the table which networks the Network Ports want proxied. Does nothing while the device's proxy is off.
void UpdateDeviceAddressProxyNetworks(BACnetDBDevice& device);

// The value of Device_Address_Proxy_Table.
bool InsertDeviceAddressProxyTable(BACnetDBDevice& device, BACnetAbstractSyntaxType& value);

}  // namespace QVRBACnetStack
