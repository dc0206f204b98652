#pragma once
// The fixed lines of a hand-written 3500/3512 setting file, for tests that write
// such files themselves instead of through our writer.

#include <string>

// Line 0 and line 2 of a 3500/3512 file, as the format gives them.
inline const std::string kHandHeader3500 =
    "Model,Frequency,Wiring,FeederCount,DO Alarm,DO Reset,Ext_DI,Ext_DO,Ext_AI,Ext_ZCT,Ext_DO Use,"
    "Protocol,Device ID,TCP Port,485 Port,Baudrate,IP 1,IP 2,IP 3,IP 4,Gateway 1,Gateway 2,Gateway 3,Gateway 4,"
    "Subnet 1,Subnet 2,Subnet 3,Subnet 4,Mac 1,Mac 2,Mac 3,Mac 4,"
    "1st PT,2nd PT,1st CT,AI Type 1,Min Temp 1,Max Temp 1,AI Type 2,Min Temp 2,Max Temp 2,Alarm,"
    "Sag Level,Sag Period,Swell Level,Swell Period,Starting Current,Deadband,Overcurrent Delay Time,"
    "Target Power,Demand Time,Alarm Level 1,Alarm Level 2,Alarm Level 3,PF Sign,VA Type,Demand UpdateTime,"
    "Temp Type,Min Temp,Max Temp,cloud use,DHCP use,Site ID,Device ID,Serial Num,SamplingPeriod,"
    "Wifi Enable, Wifi DHCP, Wifi SSID, Wifi Password,"
    "WifiIP 1,WifiIP 2,WifiIP 3,WifiIP 4,WifiGW 1,WifiGW 2,WifiGW 3,WifiGW 4,WifiSM 1,WifiSM 2,WifiSM 3,WifiSM 4,"
    "WifiDNS 1,WifiDNS 2,WifiDNS 3,WifiDNS 4,"
    "HostPort1,HostPort2,Dev Dns1 1,Dev Dns1 2,Dev Dns1 3,Dev Dns1 4,Dev Dns2 1,Dev Dns2 2,Dev Dns2 3,Dev Dns2 4,"
    "input Measure,CloudDataFormat,";
inline const std::string kHandFeederHeader3500 =
    "FeederNum,Type,1st CT ratio,2nd CT ratio,CT Turn ratio,Ch1,Ch2,Ch3,Starting Cur,OC_Level,AlarmUse,DO_ID,"
    "DO_Point,LED X,LED Y,CT Type,CT wire Length,Rated Current";
