#pragma once

#include <QByteArray>

// A workstation key (ConfigFolder::writeWorkstationKey) with the values every
// workstation has, that reads employee cards through the card simulator's
// swipe reader on "COM4", lane 2.
inline const QByteArray kCardReaderWorkstationKey = "\"Station ID\"=\"1\"\r\n"
                                                    "\"Name\"=\"Front Counter\"\r\n"
                                                    "\"Receipt Printer\"=\"/tmp/time-receipt.pdf\"\r\n"
                                                    "\"Card P Receipt Printer\"=\"None\"\r\n"
                                                    "\"Card D Receipt Printer\"=\"None\"\r\n"
                                                    "\"Prep Printer 1\"=\"None\"\r\n"
                                                    "\"Prep Printer 2\"=\"None\"\r\n"
                                                    "\"Prep Printer 3\"=\"None\"\r\n"
                                                    "\"Prep Printer 4\"=\"None\"\r\n"
                                                    "\"Prep Printer 5\"=\"None\"\r\n"
                                                    "\"Prep Printer 6\"=\"None\"\r\n"
                                                    "\"Expeditor Printer\"=\"None\"\r\n"
                                                    "\"Dispatch Printer\"=\"None\"\r\n"
                                                    "\"Drop Printer\"=\"None\"\r\n"
                                                    "\"Box Printer 1\"=\"None\"\r\n"
                                                    "\"Box Printer 2\"=\"None\"\r\n"
                                                    "\"On Account P Receipt Printer\"=\"None\"\r\n"
                                                    "\"On Account D Receipt Printer\"=\"None\"\r\n"
                                                    "\"Login Each Time\"=dword:00000000\r\n"
                                                    "\"Cash Drawer 1 Enabled\"=dword:00000000\r\n"
                                                    "\"Cash Drawer 1 Open Codes\"=\"\"\r\n"
                                                    "\"Cash Drawer 2 Enabled\"=dword:00000000\r\n"
                                                    "\"Cash Drawer 2 Open Codes\"=\"\"\r\n"
                                                    "\"Customer Display Enabled\"=dword:00000000\r\n"
                                                    "\"Customer Display Port\"=\"\"\r\n"
                                                    "\"Show Touch Keyboard\"=dword:00000001\r\n"
                                                    "\"Cap Lock\"=dword:00000000\r\n"
                                                    "\"Credit Card Device\"=\"Simulated Swipe Reader\"\r\n"
                                                    "\"Credit Card Device Com Port\"=\"COM4\"\r\n\"Lane ID\"=\"2\"\r\n"
                                                    "\"Use Card Reader For Employee Cards\"=dword:00000001\r\n";
